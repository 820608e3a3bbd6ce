# Empty compiler generated dependencies file for sxsmender.
# This may be replaced when dependencies are built.
