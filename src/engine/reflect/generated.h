// What the files that tools/reflect generates include. Not for hand-written code.
#pragma once
#include "engine/reflect/marshal.h"
#include "engine/reflect/type_info.h"
