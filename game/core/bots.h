#pragma once
// The computer players: their configurations and their chat lines.

// Frees the chat lines of every computer player; at program shutdown.
void FreeBotChat();
// The events a computer player may chat about: the chat types 0..13 of its
// configuration (1 and 3 are loaded but never sent).
enum BotChatKind : int {
    kChatGreeting = 0,
    kChatReply = 2,
    kChatShootAgain = 4,
    kChatOtherShootsAgain = 5,
    kChatRackDecidedHere = 6,
    kChatRackDecidedElsewhere = 7,
    kChatOtherPassesTurn = 8,
    kChatOwnPassesTurn = 9,
    kChatOwnBallOnFloor = 10,
    kChatOtherBallOnFloor = 11,
    kChatOwnMessage = 12,
    kChatOtherMessage = 13,
};
inline constexpr int kBotChatKinds = 14;

// A chatting computer player may say a line of that kind.
void BotChat(BotChatKind kind);
