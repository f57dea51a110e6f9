/*
 * Default bodies for the button and dialog listener hooks. Each does nothing, except that a
 * counted press drops its count and forwards to the plain press hook.
 */
#include "lark/widgets/ButtonListener.h"
#include "lark/widgets/DialogListener.h"

namespace Lark {

void ButtonListener::OnButtonPressCount(int id, int) { OnButtonPress(id); }
void ButtonListener::OnButtonPress(int) {}
void ButtonListener::OnButtonRelease(int) {}
void ButtonListener::OnButtonHeld(int) {}
void ButtonListener::OnButtonEnter(int) {}
void ButtonListener::OnButtonLeave(int) {}
void ButtonListener::OnButtonMouseMove(int, int, int) {}

void DialogListener::OnDialogButtonPress(int, int) {}
void DialogListener::OnDialogButtonRelease(int, int) {}

}  // namespace Lark
