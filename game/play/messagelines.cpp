// The game screen's message lines.
#include "game/play/messagelines.h"

#include "game/core/frontend.h"
#include "game/core/hostservices.h"
#include "game/core/logicclock.h"
#include "game/core/pathtests.h"
#include "game/core/poolmatch.h"
#include "game/play/gamescreen.h"
#include "game/view/blitters.h"
#include "game/view/present.h"
#include "game/view/spans.h"
#include "game/view/sprite.h"

#include <cstdarg>
#include <cstdio>

namespace {

constexpr std::int32_t kWhite = 5;

// The line is gone from the very tick it expires on. The zero test must come along, or a lasting
// line would count as expired at once.
bool Expired(const MessageLine& line, std::uint32_t now)
{
    return line.expires != 0 && now >= line.expires;
}

// Unlinks nothing: the caller must first take the line out of its list and clear m_shownMessage if
// it points here.
void FreeLine(MessageLine* line)
{
    if (line->text) {
        line->text->Free();
        delete line->text;
    }
    delete line;
}

void SetTint(const std::int32_t (&c)[3])
{
    g_SpriteTint = RgbColour{c[0], c[1], c[2]};
}

} // namespace

// Formats the text, builds its picture, drops older replaceable lines if this one replaces, and
// puts the line at the head of its list. Nothing is drawn here; UpdateMessageLine picks the line
// up. The answer is 0 on every path.
int GameScreen::AddMessageLine(
    std::uint32_t flags, std::int32_t red, std::int32_t green, std::int32_t blue, const char* format, ...)
{
    if (!format)
        return 0;
    // Longer lines are cut at 255 characters.
    char text[kMessageLineSize];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // A failed format leaves the buffer's contents unreliable, so the line becomes empty text.
    if (n < 0)
        text[0] = '\0';
    if (!m_messageLists)
        return 0;

    const std::uint32_t now = g_LogicClock.m_gameTime;
    MessageLine* line = new MessageLine;
    line->flags = flags;
    line->colour[0] = red;
    line->colour[1] = green;
    line->colour[2] = blue;
    line->created = now;
    // A line made at game time 12000 expires at 17000.
    line->expires = (flags & kMessageExpires) ? now + kMessageLineLifeMs : 0;
    // The text may hold a peer's words: shown as it stands, never a format.
    line->text = MakeTextSprite(1, "%s", text);
    // The rectangle starts empty at the line's place and grows with the picture: a width of 200
    // puts the right edge at 310, one past the last column.
    line->rect[0] = kMessageLineX;
    line->rect[1] = kMessageLineY;
    line->rect[2] = kMessageLineX;
    line->rect[3] = kMessageLineY;
    if (line->text) {
        line->text->m_x = kMessageLineX;
        line->text->m_y = kMessageLineY;
        if (const std::uint8_t* frame = line->text->GetFrame(0)) {
            const SpriteFrameHeader h = ReadSpriteFrameHeader(frame);
            line->rect[2] = kMessageLineX + static_cast<std::int32_t>(h.width);
            line->rect[3] = kMessageLineY + static_cast<std::int32_t>(h.height);
        }
    }

    if (flags & kMessageReplaces) {
        // All lists are searched, not just the one the new line goes to. This has to happen before
        // the new line is linked in, since it carries the same flag and would be removed as well.
        for (int k = 0; k < kMessageListCount; ++k) {
            MessageLine** link = &m_messageLists[k];
            while (*link) {
                MessageLine* old = *link;
                if (!(old->flags & kMessageReplaces)) {
                    // link points at the pointer that leads to the line, so the head and later
                    // lines are unlinked in the same way. It moves on only past a line that is
                    // kept.
                    link = &old->next;
                    continue;
                }
                // The line on the screen must be erased and forgotten before it is freed, or
                // m_shownMessage would point at freed memory.
                if (old == m_shownMessage) {
                    EraseMessageLine(old);
                    m_shownMessage = nullptr;
                }
                *link = old->next;
                FreeLine(old);
            }
        }
    }
    MessageLine*& head = m_messageLists[MessageSlotOfKind(flags)];
    // Adding at the head makes the newest line the first choice of its list.
    line->next = head;
    head = line;
    return 0;
}

// Accepts null, so callers may pass m_shownMessage unchecked. It leaves shown as it was; callers
// that keep the line reset the flag themselves.
void GameScreen::EraseMessageLine(MessageLine* line)
{
    if (!line || !line->shown || !line->text)
        return;
    MarkSpriteFramePresent(line->text, line->text->m_x, line->text->m_y, 0);
    MarkSpriteDirty(line->text, 1);
}

// Does not touch m_shownMessage, so the caller clears it first. A line found in no list is left
// alone.
void GameScreen::DeleteMessageLine(MessageLine* line)
{
    for (int k = 0; k < kMessageListCount; ++k)
        for (MessageLine** link = &m_messageLists[k]; *link; link = &(*link)->next)
            if (*link == line) {
                *link = line->next;
                FreeLine(line);
                return;
            }
}

// Takes the head of the first list that is not empty, so a line in list 0 holds back those in
// lists 1 and 2. Only that head is checked for expiry; older lines wait until they reach the
// front.
void GameScreen::UpdateMessageLine()
{
    if (!m_messageLists)
        return;
    const std::uint32_t now = g_LogicClock.m_gameTime;
    int k = 0;
    while (k < kMessageListCount && !m_messageLists[k])
        ++k;
    if (k < kMessageListCount) {
        MessageLine* h = m_messageLists[k];
        if (!Expired(*h, now)) {
            if (h != m_shownMessage) {
                if (MessageLine* old = m_shownMessage) {
                    EraseMessageLine(old);
                    // Drawn afresh when it comes back.
                    old->shown = 0;
                    old->covered = 0;
                    old->needsDraw = 1;
                }
                m_shownMessage = h;
                h->needsDraw = 1;
                h->shown = 0;
                h->covered = 0;
            }
        } else {
            // The next line is not chosen until the following update. The line on the screen need
            // not be h; if it is another one, it counts as newly chosen when its turn comes and is
            // drawn again.
            EraseMessageLine(m_shownMessage);
            m_shownMessage = nullptr;
            m_messageLists[k] = h->next;
            FreeLine(h);
        }
    }

    MessageLine* line = m_shownMessage;
    if (!line)
        return;
    // The tint is a global that other drawing shares, so it is set just for this line and put back
    // to the palette's white below.
    SetTint(line->colour);
    if (line->needsDraw) {
        if (line->text) {
            line->text->Draw(line->text->m_x, line->text->m_y, 1.0f, 0, kBlendNormal, 0);
            MarkSpriteFramePresent(line->text, line->text->m_x, line->text->m_y, 0);
            // Under another picture it must come back after the next restore.
            if (line->covered)
                MarkSpriteDirty(line->text, 1);
        }
        line->shown = 1;
        line->needsDraw = 0;
    }
    g_SpriteTint = PaletteColour(kWhite);
    // Compares the whole flags word, so a line with further bits set does not end with the shot.
    if (line->flags == kMessageEndsWithShot && (g_Match.m_flags & kFlagShotUnderWay)) {
        EraseMessageLine(line);
        m_shownMessage = nullptr;
        DeleteMessageLine(line);
    }
}

void GameScreen::RefreshMessageLine(bool force)
{
    MessageLine* line = m_shownMessage;
    if (!line || !line->text)
        return;
    if (force) {
        // The erase must come before shown is cleared, because EraseMessageLine does nothing for a
        // line that is not shown.
        EraseMessageLine(line);
        line->shown = 0;
        line->covered = 0;
        line->needsDraw = 1;
        return;
    }
    // The overlap test takes inclusive edges while rect ends one past, hence the - 1: edges 110
    // and 310 are tested as 110 to 309.
    if (SpanRowsOverlap(
            line->rect[0], line->rect[2] - 1, line->rect[1], line->rect[3] - 1, line->text, nullptr)) {
        if (!line->covered)
            EraseMessageLine(line);
        line->covered = 1;
        line->needsDraw = 1;
    } else if (line->covered) {
        line->covered = 0;
        line->needsDraw = 1;
    }
}

void GameScreen::ClearMessages()
{
    if (!m_messageLists)
        return;
    // Erased while its picture still exists; the loop below frees it with the rest.
    EraseMessageLine(m_shownMessage);
    m_shownMessage = nullptr;
    for (int k = 0; k < kMessageListCount; ++k) {
        while (MessageLine* line = m_messageLists[k]) {
            m_messageLists[k] = line->next;
            FreeLine(line);
        }
    }
}

// Looks for exactly these flags in the one list they belong to. Expired lines may still be linked
// there, so they are passed over.
bool GameScreen::HasMessageLine(std::uint32_t flags) const
{
    if (!m_messageLists)
        return false;
    const std::uint32_t now = g_LogicClock.m_gameTime;
    for (const MessageLine* line = m_messageLists[MessageSlotOfKind(flags)]; line; line = line->next)
        if (line->flags == flags && !Expired(*line, now))
            return true;
    return false;
}
