#include "core/storage/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

// Header-only use: the template code is compiled here, with no character conversion (values are UTF-8).
#define SI_IMPLEMENTATION
#define SI_NO_CONVERSION
#include <SimpleIni.h>

#include <string>

struct IniFile::Store
{
    // UTF-8 mode so that a leading byte-order mark is skipped; names match without case.
    CSimpleIniA ini{true, false, false};
};

namespace {
std::string toStd(const QString& text)
{
    return text.toUtf8().toStdString();
}
} // namespace

std::optional<int> parseSettingsInteger(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

IniFile::IniFile(QString path) : m_path(std::move(path)), m_store(std::make_unique<Store>())
{
    if (m_path.isEmpty())
        return;
    const QFileInfo info(m_path);
    if (!info.exists() && !info.isSymLink())
        return;
    // Anything but a regular file of text is left untouched: reading a pipe could wait forever, and a
    // write would replace what could not be read with a file of one key.
    if (!info.isFile()) {
        m_readError = QStringLiteral("it is not a file");
        return;
    }
    if (info.size() > MaxFileSize) {
        m_readError = QStringLiteral("it is larger than %1 bytes").arg(MaxFileSize);
        return;
    }
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_readError = file.errorString();
        return;
    }
    // One byte past the size seen: a file that grew meanwhile is not read in part (a write would cut it short).
    const QByteArray data = file.read(info.size() + 1);
    if (data.size() > info.size() || file.error() != QFileDevice::NoError) {
        m_readError = data.size() > info.size() ? QStringLiteral("it changed while it was read") : file.errorString();
        return;
    }
    // The reader stops at a zero byte: whatever follows it would be lost by the next write.
    if (data.contains('\0')) {
        m_readError = QStringLiteral("it holds bytes that are not text");
        return;
    }
    if (m_store->ini.LoadData(data.constData(), static_cast<size_t>(data.size())) < 0) {
        m_store->ini.Reset();
        m_readError = QStringLiteral("it could not be parsed");
    }
}

IniFile::~IniFile() = default;

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return m_store->ini.GetValue(toStd(section).c_str(), toStd(key).c_str(), nullptr) != nullptr;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    const char* value = m_store->ini.GetValue(toStd(section).c_str(), toStd(key).c_str(), nullptr);
    if (!value)
        return def;
    // A value may begin with U+FEFF like any other character; only the file's own first one is a byte-order mark.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    return QString(decoder(QByteArrayView(value))).trimmed();
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    if (!hasKey(section, key))
        return def;
    return parseSettingsInteger(readString(section, key, QString())).value_or(def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    if (!hasKey(section, key))
        return def;
    const auto value = parseSettingsInteger(readString(section, key, QString()));
    return value ? *value != 0 : def;
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // A value spanning lines would turn into extra keys when read back.
    QString oneLine = value;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    m_store->ini.SetValue(toStd(section).c_str(), toStd(key).c_str(), toStd(oneLine).c_str());
    return save();
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList IniFile::keys(const QString& section) const
{
    CSimpleIniA::TNamesDepend names;
    m_store->ini.GetAllKeys(toStd(section).c_str(), names);
    QStringList list;
    list.reserve(static_cast<qsizetype>(names.size()));
    for (const CSimpleIniA::Entry& name : names)
        list.append(QString::fromUtf8(name.pItem));
    return list;
}

bool IniFile::save()
{
    if (m_path.isEmpty()) {
        m_lastError = QStringLiteral("no settings file to write");
        return false;
    }
    if (!m_readError.isEmpty()) {
        m_lastError = QStringLiteral("%1 could not be read (%2); it was left as it is").arg(m_path, m_readError);
        return false;
    }
    std::string text;
    if (m_store->ini.Save(text, false) < 0) {
        m_lastError = QStringLiteral("Could not format %1").arg(m_path);
        return false;
    }
    const bool existed = QFile::exists(m_path);
    QSaveFile file(m_path);
    const bool opened = file.open(QIODevice::WriteOnly);
    // A new file is readable by the owner only before its first byte is written.
    if (opened && !existed)
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!opened || file.write(text.data(), static_cast<qint64>(text.size())) < 0 || !file.commit()) {
        m_lastError = file.errorString();
        return false;
    }
    if (!existed)
        QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    m_lastError.clear();
    return true;
}
