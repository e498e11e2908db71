#include "game/view/shaders.h"
