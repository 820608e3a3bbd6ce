# Empty custom commands generated dependencies file for sxsmessages.
# This may be replaced when dependencies are built.
