#pragma once
// The computer players: their configurations and their chat lines.

// Frees the chat lines of every computer player; at program shutdown.
void FreeBotChat();
// A chatting computer player may say a line of chat type (0..13).
void BotChat(int chatType);
