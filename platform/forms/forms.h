#pragma once
// What the programs' windows need of the old forms runtime, in one include. Engines include none
// of it: they take headers of the core part alone (Numbers.h, EventQueue.h, ...) and describe
// their boxes with Message.h, returned in their outcome for the window to show.
#include "platform/forms/MessageBox.h"
#include "platform/forms/MessageBoxWindow.h"
#include "platform/forms/Keys.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/FormRegistry.h"
#include "platform/forms/Numbers.h"
#include "platform/forms/TextBoxes.h"
#include "platform/forms/EventQueue.h"
#include "platform/forms/Controls.h"
#include "platform/forms/ScreenFit.h"
