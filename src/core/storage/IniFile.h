#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

/// An INI text file read and written key by key. Section and key names match without regard to case.
/// A missing key reads as the caller's default; a key present with an empty value reads as empty text.
/// Every write is saved at once, atomically: a reader sees the old file or the new one, never a part.
/// A file that exists but cannot be read whole (no permission, not a regular file, too big, not text)
/// reads as empty and is never written: a write would replace the user's settings with a single key.
class IniFile final
{
public:
    /// Largest file read; settings and language files are a few kilobytes.
    static constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

    /// Reads the file at path; a missing file reads as empty, and so does an unreadable one (see readError).
    explicit IniFile(QString path);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const QString& path() const { return m_path; }

    /// Why an existing file could not be read; empty when it was read or does not exist.
    const QString& readError() const { return m_readError; }

    bool hasKey(const QString& section, const QString& key) const;
    /// The key names of a section, as the file writes them.
    QStringList keys(const QString& section) const;
    /// The key's text without leading and trailing blanks, or def when the key is missing.
    QString readString(const QString& section, const QString& key, const QString& def) const;
    /// A decimal integer; def when the key is missing or its text is not an integer.
    int readInteger(const QString& section, const QString& key, int def) const;
    /// "0" is false, any other integer true; def when missing or not an integer.
    bool readBool(const QString& section, const QString& key, bool def) const;

    /// Sets the key (creating file, section or key as needed) and saves the file. False when saving failed
    /// or the file could not be read.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);

    /// Text of the last failed save, empty when every save worked.
    const QString& lastError() const { return m_lastError; }

private:
    bool save();

    struct Store;
    QString m_path;
    std::unique_ptr<Store> m_store;
    QString m_lastError;
    QString m_readError;
};

/// Parses a whole decimal number as the settings files write it; nullopt for anything else.
std::optional<int> parseSettingsInteger(const QString& text);
