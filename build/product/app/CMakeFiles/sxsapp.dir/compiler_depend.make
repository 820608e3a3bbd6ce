# Empty compiler generated dependencies file for sxsapp.
# This may be replaced when dependencies are built.
