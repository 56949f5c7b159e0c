#include "atlink/at_commands.h"
