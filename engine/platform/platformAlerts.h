// Alerts: modal message boxes, or their text when there is no display.
//
// Rules: while no one is there to click (the program runs its test scripts,
// a journal plays back, or the environment variable "CI" is set) an alert
// prints its title and text like the text form and answers at once, as a
// box closed without a choice: Retry and OK/Cancel answer false.
#pragma once

namespace Platform
{
/// A box with "OK".
void showAlert(const char* title, const char* message);
/// A box with "Retry" and "Cancel"; true when Retry was chosen.
bool showAlertRetry(const char* title, const char* message);
/// A box with "OK" and "Cancel"; true for OK.
bool showAlertOKCancel(const char* title, const char* message);
/// Marks the run as one without a user (the test scripts' run).
void setAlertsUnattended(bool unattended);
/// Whether alerts answer at once (see the rules above).
bool areAlertsUnattended();
} // namespace Platform
