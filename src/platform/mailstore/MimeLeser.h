#pragma once
// The MIME side of reading a mail; kept apart so that only its own source
// sees the GMime headers.
#include <QByteArray>
#include <QString>

namespace platform::mailstore {
struct MailItem;
namespace detail {

// Fills the header, body and attachment values of `m` from the raw mail.
// False, with a reason, when the bytes are no mail.
bool mailLesen(const QByteArray& roh, MailItem& m, QString& grund);

}  // namespace detail
}  // namespace platform::mailstore
