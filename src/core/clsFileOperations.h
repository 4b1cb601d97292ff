#pragma once
// Open, save and folder dialogs behind plain text arguments, and the shell's
// file operations. Holds no state: create one where needed and call one
// member. No member raises an error; failures give empty text or false.
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace core {

class clsFileOperations {
public:
    // Filter texts are "description|pattern|…"; a pattern may list several
    // patterns separated by ";". Empty: "All files (*.*)|*.*".
    QString ShowOpen(QWidget* lOwnerHWND, const QString& sFilterString, const QString& sFolder,
                     const QString& sFileName);
    // With bAutoSelectFileType the filter entry whose pattern contains the
    // proposed name's extension is preselected; with bAutoAddExtension an
    // answer that fits none of the chosen entry's patterns gets the first
    // one's extension, and an existing file of that name is asked about.
    QString ShowSave(QWidget* lOwnerHWND, const QString& sFileName, const QString& sFilterString,
                     const QString& sFolder, bool bAutoAddExtension, bool bAutoSelectFileType);
    // Cancelled: the array holds one empty element and the result is false.
    bool ShowOpenMultipleFiles(QWidget* lOwnerHWND, QStringList& sTargetArray, const QString& sFilterString,
                               const QString& sFolder, long lMemorySize = 260);
    // 1 "Desktop" … 16 "Cookies", 99 the value name given; empty for others
    // and where Linux has no such folder.
    QString GetSpecialFolder(int Folder, const QString& sValueName = QString());
    // File lists are names separated by "|".
    bool CopyFiles(QWidget* lOwnerHWND, const QString& sSource, const QString& sTarget);
    bool MoveFiles(QWidget* lOwnerHWND, const QString& sSource, const QString& sTarget);
    bool RenameFile(QWidget* lOwnerHWND, const QString& sSource, const QString& sTarget);
    // Into the trash, or for good after the user confirmed.
    bool DeleteFiles(QWidget* lOwnerHWND, const QString& sFiles, bool bAllowRecycle);
    QString SelectFolder(QWidget* lOwnerHWND, const QString& sStartFolder, const QString& sCaption);
    // "open" starts a program or opens a document or folder, "explore" shows
    // a folder. Documents of unknown origin go through platform::shell::oeffnen,
    // which never runs them.
    bool OpenWithLinkedApp(QWidget* lOwnerHWND, const QString& sFile, const QString& sVerb);
    bool ShowProperties(QWidget* lOwnerHWND, const QString& sFile);
    // Shows the folder in the file manager, where its search is at hand.
    bool ShowFindDialog(QWidget* lOwnerHWND, const QString& sFolder);
    void AddToRecent(const QString& sFileName);
    bool EmptyBin(QWidget* lOwnerHWND, const QString& sDrive, bool bNoConfirmation);
    void ShowOpenWithDialog(const QString& sFile);
    // One trailing separator is dropped; true for an existing folder.
    bool ExistFolder(const QString& sFolder);

    struct FilterEintrag {
        QString beschreibung;
        QStringList muster;  // empty: every file
    };
    static std::vector<FilterEintrag> filterEintraege(const QString& sFilterString);
    // The entries as the file dialog takes them: "Bilder (*.JPG)".
    static QStringList dialogFilter(const std::vector<FilterEintrag>& eintraege);
};

}  // namespace core
