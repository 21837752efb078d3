// Filled in with the modem commands.
