# Empty compiler generated dependencies file for sxslogging.
# This may be replaced when dependencies are built.
