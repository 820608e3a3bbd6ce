# Empty compiler generated dependencies file for sxsmsxml.
# This may be replaced when dependencies are built.
