# Empty compiler generated dependencies file for sxsfolders.
# This may be replaced when dependencies are built.
