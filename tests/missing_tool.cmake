# Stands in for a check whose tool is missing, so that the check fails in the
# run instead of vanishing from it.
message(FATAL_ERROR "${TOOL} not found: install it (tools/setup.sh does)")
