/*
 * Reads and edits INI files as lists of physical lines, so an edit leaves the other lines and
 * their terminators as they were. Readers load the file, find the section's range and then the
 * key's line within it. Writers hand a change to aendern(), which takes the lock, loads the file,
 * applies the change and replaces the file only if the change reports that something is different.
 * Nothing is cached between calls: each one works on the file as it is at that moment.
 */
#include "platform/profile/Profile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/text/Ansi.h"

namespace platform::profile {
namespace {

// One physical line, kept with its own terminator so untouched lines stay
// byte-identical.
struct Line {
    QString text;
    // CR LF, LF alone, or empty for a last line that ends without a terminator.
    QString eol;
};

// A missing file yields no lines, so readers fall back to their defaults and a write starts from
// nothing. "a=1\r\nb=2" becomes {"a=1", CR LF} and {"b=2", empty}; a final line end adds no empty
// line.
std::vector<Line> lesen(const QString& file) {
    std::vector<Line> lines;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return lines;
    const QString all = text::fromAnsi(f.readAll());
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype nl = all.indexOf(QLatin1Char('\n'), start);
        if (nl < 0) {
            lines.push_back({all.mid(start), QString()});
            break;
        }
        qsizetype end = nl;
        QString eol = QStringLiteral("\n");
        if (end > start && all[end - 1] == QLatin1Char('\r')) {
            --end;
            eol = QStringLiteral("\r\n");
        }
        lines.push_back({all.mid(start, end - start), eol});
        start = nl + 1;
    }
    return lines;
}

// Text after the first "]" is ignored, so "[ Scanner ] x" names "Scanner". Without a closing
// bracket the line is no header and does not end the section before it.
std::optional<QString> sectionName(const QString& line) {
    QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('['))) return std::nullopt;
    qsizetype close = t.indexOf(QLatin1Char(']'));
    if (close < 0) return std::nullopt;
    return t.mid(1, close - 1).trimmed();
}

// The name ends at the first "=". Blank lines, lines starting with ";" and lines without "=" have
// no key.
std::optional<QString> keyName(const QString& line) {
    QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return std::nullopt;
    qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0) return std::nullopt;
    return t.left(eq).trimmed();
}

bool gleich(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// [first, end) of a section's body; first == -1 when the section is missing.
struct Bereich {
    // Index of the "[...]" line itself; the body starts one after it.
    qsizetype header = -1;
    qsizetype end = 0;
};

// Takes the first section of that name and ends it at the next header, whatever that is called. A
// second section with the same name is not reached.
Bereich finde(const std::vector<Line>& lines, const QString& section) {
    Bereich b;
    for (size_t i = 0; i < lines.size(); ++i) {
        auto s = sectionName(lines[i].text);
        if (!s) continue;
        if (b.header >= 0) {
            b.end = static_cast<qsizetype>(i);
            return b;
        }
        if (gleich(*s, section)) b.header = static_cast<qsizetype>(i);
    }
    b.end = static_cast<qsizetype>(lines.size());
    return b;
}

// The first matching line wins; a repeated key further down is neither read nor changed.
qsizetype findeKey(const std::vector<Line>& lines, const Bereich& b, const QString& key) {
    if (b.header < 0) return -1;
    for (qsizetype i = b.header + 1; i < b.end; ++i) {
        auto k = keyName(lines[static_cast<size_t>(i)].text);
        if (k && gleich(*k, key)) return i;
    }
    return -1;
}

// Holds an exclusive lock on "<file>.lock" for one read-modify-write. The
// side file is removed while it is held, so none stays behind; a waiter that
// then holds the lock of a removed file opens the path again.
class Sperre {
public:
    // The lock sits on a side file because saving replaces the INI file itself, and a lock on the
    // replaced file would no longer keep others out.
    explicit Sperre(const QString& file) : pfad_(QFile::encodeName(file + QStringLiteral(".lock"))) {
        for (int versuch = 0; versuch < 100; ++versuch) {
            fd_ = ::open(pfad_.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
            if (fd_ < 0) return;
            if (::flock(fd_, LOCK_EX) != 0) break;
            struct stat offen {
            }, amOrt{};
            // While this process waited, the holder may have removed the file and another process
            // created a new one at the same path. Only if the descriptor and the path show the
            // same inode on the same device does the lock count.
            if (::fstat(fd_, &offen) == 0 && ::stat(pfad_.constData(), &amOrt) == 0 && offen.st_ino == amOrt.st_ino &&
                offen.st_dev == amOrt.st_dev) {
                gehalten_ = true;
                return;
            }
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~Sperre() {
        if (fd_ >= 0) {
            // Removed before unlocking, so that a waiter who gets the lock next sees that the path
            // no longer matches. Without gehalten_ the path could belong to another process and
            // must stay.
            if (gehalten_) ::unlink(pfad_.constData());
            ::flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }
    Sperre(const Sperre&) = delete;
    Sperre& operator=(const Sperre&) = delete;

private:
    QByteArray pfad_;
    int fd_ = -1;
    bool gehalten_ = false;
};

// QSaveFile writes to a temporary file and commit() puts it in place of the old one, so a failed
// write leaves the old content intact.
bool schreiben(const QString& file, const std::vector<Line>& lines) {
    QString all;
    for (const Line& l : lines) all += l.text + l.eol;
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const QByteArray bytes = text::toAnsi(all);
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

// Lines added at the end of a file whose last line has no terminator need one first.
void abschliessen(std::vector<Line>& lines, qsizetype at) {
    // `at` is the index where a line will be inserted. Without this, adding "y=2" after an
    // unterminated "x=1" would give "x=1y=2".
    if (at > 0 && lines[static_cast<size_t>(at - 1)].eol.isEmpty())
        lines[static_cast<size_t>(at - 1)].eol = QStringLiteral("\r\n");
}

// The lock is taken before reading and released after writing; reading earlier could lose another
// process's change. `change` returns false when the lines are already as wanted, which counts as
// success.
template <typename Change>
bool aendern(const QString& file, Change change) {
    Sperre sperre(file);
    std::vector<Line> lines = lesen(file);
    if (!change(lines)) return true;  // nothing to do
    return schreiben(file, lines);
}

}  // namespace

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& def, const QString& file) {
    const std::vector<Line> lines = lesen(file);
    const Bereich b = finde(lines, section);
    const qsizetype i = findeKey(lines, b, key);
    if (i < 0) return def.left(kPufferLaenge - 1);
    const QString& t = lines[static_cast<size_t>(i)].text;
    // Only the first "=" separates, so "a=b=c" has the value "b=c". Trimming comes before the
    // quotes are removed, so blanks inside quotes survive.
    QString v = t.mid(t.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v.left(kPufferLaenge - 1);
}

int GetPrivateProfileInt(const QString& section, const QString& key, int def, const QString& file) {
    const QString v = GetPrivateProfileString(section, key, QString(), file);
    if (v.isEmpty()) {
        // A present but empty key reads as 0, as Windows does.
        const std::vector<Line> lines = lesen(file);
        // The empty text alone does not tell a missing key from an empty one, so the line is
        // looked up once more.
        return findeKey(lines, finde(lines, section), key) < 0 ? def : 0;
    }
    qsizetype n = 0;
    if (n < v.size() && (v[0] == QLatin1Char('-') || v[0] == QLatin1Char('+'))) ++n;
    while (n < v.size() && v[n].isDigit()) ++n;
    // "-12abc" gives -12. Text without leading digits gives 0, as does a number too large for int.
    return v.left(n).toInt();
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& file) {
    // What the file cannot hold is not written at all, rather than as "?".
    if (!text::isAnsi(section) || !text::isAnsi(key) || !text::isAnsi(value)) return false;
    return aendern(file, [&](std::vector<Line>& lines) {
        const QString neu = key + QLatin1Char('=') + value;
        Bereich b = finde(lines, section);
        if (b.header < 0) {
            // The new header must start on a line of its own.
            abschliessen(lines, static_cast<qsizetype>(lines.size()));
            lines.push_back({QLatin1Char('[') + section + QLatin1Char(']'), QStringLiteral("\r\n")});
            lines.push_back({neu, QStringLiteral("\r\n")});
            return true;
        }
        qsizetype i = findeKey(lines, b, key);
        if (i >= 0) {
            if (lines[static_cast<size_t>(i)].text == neu) return false;
            // Only the text is replaced: the line keeps its terminator, while the key takes the
            // caller's spelling.
            lines[static_cast<size_t>(i)].text = neu;
            return true;
        }
        // After the section's last non-blank line, before blank lines that separate sections.
        qsizetype at = b.end;
        while (at > b.header + 1 && lines[static_cast<size_t>(at - 1)].text.trimmed().isEmpty()) --at;
        // For "[A]", "x=1", "", "[B]" the section ends at 3 and `at` moves back to 2, so the new
        // key stands before the blank line.
        abschliessen(lines, at);
        lines.insert(lines.begin() + at, Line{neu, QStringLiteral("\r\n")});
        return true;
    });
}

// A key that is not there counts as deleted: the result is true and the file is not written.
bool DeleteProfileKey(const QString& section, const QString& key, const QString& file) {
    return aendern(file, [&](std::vector<Line>& lines) {
        qsizetype i = findeKey(lines, finde(lines, section), key);
        if (i < 0) return false;
        lines.erase(lines.begin() + i);
        return true;
    });
}

bool DeleteProfileSection(const QString& section, const QString& file) {
    return aendern(file, [&](std::vector<Line>& lines) {
        Bereich b = finde(lines, section);
        if (b.header < 0) return false;
        // Everything up to the next header goes, including comments and blank lines.
        lines.erase(lines.begin() + b.header, lines.begin() + b.end);
        return true;
    });
}

// Names come in file order with their own spelling; a section that occurs twice is listed twice.
QStringList ProfileSectionNames(const QString& file) {
    QStringList names;
    for (const Line& l : lesen(file))
        if (auto s = sectionName(l.text)) names << *s;
    return names;
}

QStringList ProfileKeyNames(const QString& section, const QString& file) {
    QStringList names;
    const std::vector<Line> lines = lesen(file);
    const Bereich b = finde(lines, section);
    if (b.header < 0) return names;
    for (qsizetype i = b.header + 1; i < b.end; ++i)
        if (auto k = keyName(lines[static_cast<size_t>(i)].text)) names << *k;
    return names;
}

}  // namespace platform::profile
