#pragma once
// INI files with the semantics of the Windows profile functions: sections and
// keys found without regard to case, values read through a 255-character
// buffer, one write touching one line. Files are Windows-1252 with CR LF.
// Writes are atomic and serialized between processes (Flinkor shares the file).
#include <QString>
#include <QStringList>

namespace platform::profile {

constexpr int kPufferLaenge = 255;  // the callers' buffer, 254 characters usable

// GetPrivateProfileString: the value (blanks around it and one pair of
// surrounding quotes removed, cut to 254 characters), or def when the file,
// section or key is missing.
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& def, const QString& file);
// GetPrivateProfileInt: the leading digits of the value, def when missing.
int GetPrivateProfileInt(const QString& section, const QString& key, int def, const QString& file);

// WritePrivateProfileString: replaces the key's line in place, or appends the
// key at the end of its section, or the section at the end of the file.
// Returns false when the file cannot be written, or when section, key or
// value has a character outside Windows-1252 (nothing is written then).
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value, const QString& file);
// The same call with a Null value or Null key deletes the key or the section.
bool DeleteProfileKey(const QString& section, const QString& key, const QString& file);
bool DeleteProfileSection(const QString& section, const QString& file);

QStringList ProfileSectionNames(const QString& file);
QStringList ProfileKeyNames(const QString& section, const QString& file);

}  // namespace platform::profile
