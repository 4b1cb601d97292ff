#pragma once
// The windows of the mail archive, registered by name for the main window
// and the hit lists: "MailDB", "StartBrevio" and "MailViewer".

namespace mail {

void Fenster_anmelden();

}  // namespace mail
