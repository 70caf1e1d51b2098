// Alerts: modal message boxes, or their text when there is no display.
#pragma once

namespace Platform
{
/// A box with "OK".
void showAlert(const char* title, const char* message);
/// A box with "Retry" and "Cancel"; true when Retry was chosen.
bool showAlertRetry(const char* title, const char* message);
/// A box with "OK" and "Cancel"; true for OK.
bool showAlertOKCancel(const char* title, const char* message);
} // namespace Platform
