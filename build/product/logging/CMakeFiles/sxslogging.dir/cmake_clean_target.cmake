file(REMOVE_RECURSE
  "libsxslogging.a"
)
