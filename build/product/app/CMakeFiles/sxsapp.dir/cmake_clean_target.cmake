file(REMOVE_RECURSE
  "libsxsapp.a"
)
