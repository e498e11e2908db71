#pragma once
// The computer players: their configurations and their chat lines.

// Frees the chat lines of every computer player; at program shutdown.
void FreeBotChat();
