// The one writer of every file Quorvel writes: a temporary file beside the target, every byte
// checked and flushed to the disk, then renamed over the target — or nothing changes at all.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <mutex>
#include <span>
#include <vector>

namespace quorvel {

class AtomicFile {
public:
    // Who may read the new file. Kept: the permissions of the file it replaces, else the
    // usual ones of a new file (the umask applies). OwnerOnly: read and write for the owner
    // alone, set before the first byte is written.
    enum class Access { Kept, OwnerOnly };

    // `failure` is the message of every failure of this file, %1 the path (shown with the
    // platform's separators), %2 the reason: the system's own words, such as "No space left on
    // device", or why the target cannot be replaced.
    AtomicFile(QString path, QString failure, Access access = Access::Kept);
    // Removes the temporary file unless the new file was committed.
    ~AtomicFile();

    // The files of one run, made visible together. While a Group is open on a thread, every
    // AtomicFile that thread opens is created owner-only (it holds domain data), and its commit()
    // only puts it on the disk and hands its temporary to the group. The group's commit() checks
    // every target again and then renames them one after another with nothing in between; a
    // group destroyed uncommitted removes them all, so every target stays as it was.
    class Group {
    public:
        Group();
        ~Group();
        Group(const Group &) = delete;
        Group &operator=(const Group &) = delete;

        // Throws Error; only a rename the system refuses after an earlier one succeeded could
        // leave the group split.
        void commit();
        // The temporary holding what was committed for `path`, empty when nothing was.
        [[nodiscard]] QString pendingFile(const QString &path) const;

        // While it lives, the files the thread that made it writes belong to `group` as if the
        // thread had opened the group: a step of the run done on a thread of its own. It must end
        // before the group does.
        class Joined {
        public:
            explicit Joined(Group &group);
            ~Joined();
            Joined(const Joined &) = delete;
            Joined &operator=(const Joined &) = delete;

        private:
            Group *m_outer;
        };

    private:
        friend class AtomicFile;
        struct Pending {
            QString path;
            QString temporary;
            QString failure;
        };
        void hold(Pending pending);

        // Threads that joined the group hand it their files at any time.
        mutable std::mutex m_mutex;
        std::vector<Pending> m_pending;
        Group *m_outer;
        bool m_committed = false;
    };
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Refuses a symbolic link, a folder or any other non-regular file in the target's place,
    // then creates the temporary file in the target's folder. Throws Error.
    void open();
    // Writes all of `bytes`; a short write is retried for the rest. Throws Error.
    void write(QByteArrayView bytes);
    // Puts everything written on the disk and closes the temporary file; the target is still
    // untouched. Throws Error.
    void finish();
    // finish(), then renames the temporary file over the target. Throws Error; on any failure
    // the temporary file is gone and the target is as it was.
    void commit();
    // Like commit() but never replaces a file: false (and nothing written) when one is there.
    [[nodiscard]] bool commitNew();

    [[nodiscard]] const QString &path() const { return m_path; }

    // The whole file in one call.
    static void write(const QString &path, QByteArrayView bytes, const QString &failure,
                      Access access = Access::Kept);

    // Several files that belong together, committed all or none: each is written whole and put
    // on the disk, and every target checked again, before the first is renamed. So a full disk
    // or a refused target replaces none of them; only a rename failing after an earlier one
    // succeeded (the system refusing a rename in the same folder) could split them.
    struct Content {
        QString path;
        QByteArrayView bytes;
    };
    static void writeTogether(std::span<const Content> files, const QString &failure,
                              Access access = Access::Kept);
    // The same for files already opened and written: each finished, every target checked
    // again, then all renamed. Throws Error.
    static void commitTogether(std::span<AtomicFile *const> files);

private:
    [[noreturn]] void fail(const QString &reason);
    [[noreturn]] void failWithSystemReason(int code);
    // The permissions of the regular file in the target's place, -1 when there is none; throws
    // Error for anything else there.
    int checkTarget();
    void discard() noexcept;

    QString m_path;
    QString m_failure;
    Access m_access;
    QString m_temporary;
    qintptr m_descriptor = -1;
    bool m_finished = false;
    bool m_committed = false;
};

} // namespace quorvel
