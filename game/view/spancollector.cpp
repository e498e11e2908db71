#include "game/view/spancollector.h"

SpanCollector::SpanCollector()
{
    Reset();
}

SpanCollector::~SpanCollector()
{
    Reset();
}

void SpanCollector::Reset()
{
}

void SpanCollector::FreeSprite()
{
}
