# The sample installation's user interface.
