/*
 * Shows a load error's caption and text in an exclamation message box.
 */
#include "demo/load/LoadError.h"

#include "platform/MessageBox.h"

void showLoadError(const LoadError& error)
{
    platform::showMessage(error.caption, error.text, platform::MessageIcon::Exclamation);
}
