#pragma once
// What the programs need of the old forms runtime, in one include.
#include "platform/forms/MessageBox.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Numbers.h"
#include "platform/forms/EventQueue.h"
#include "platform/forms/Controls.h"
