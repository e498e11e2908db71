#include "game/core/bots.h"

#include "game/core/startup.h"

// A stand-in until the computer players land: no chat lines are ever
// loaded, so there is nothing to free and nothing to say.
void FreeBotChat()
{
    TraceStartup("FreeBotChat");
}

void BotChat(BotChatKind)
{
}
