file(REMOVE_RECURSE
  "libsxsfolders.a"
)
