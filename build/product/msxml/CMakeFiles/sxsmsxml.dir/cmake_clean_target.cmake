file(REMOVE_RECURSE
  "libsxsmsxml.a"
)
