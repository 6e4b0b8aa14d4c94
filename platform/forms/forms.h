#pragma once
// What the programs' windows need of the old forms runtime, in one include. Engines include
// the headers of the core part alone (Numbers.h, EventQueue.h, MessageBox.h).
#include "platform/forms/MessageBox.h"
#include "platform/forms/MessageBoxWindow.h"
#include "platform/forms/EnterKey.h"
#include "platform/forms/EscapeKey.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Numbers.h"
#include "platform/forms/TextBoxes.h"
#include "platform/forms/EventQueue.h"
#include "platform/forms/Controls.h"
