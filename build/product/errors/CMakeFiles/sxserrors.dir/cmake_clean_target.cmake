file(REMOVE_RECURSE
  "libsxserrors.a"
)
