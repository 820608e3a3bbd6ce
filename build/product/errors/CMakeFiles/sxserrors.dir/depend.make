# Empty dependencies file for sxserrors.
# This may be replaced when dependencies are built.
