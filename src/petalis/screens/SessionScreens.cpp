#include "petalis/screens/SessionScreens.h"
