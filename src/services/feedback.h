#pragma once

#include "core/textlookup.h"
#include "feedbackrules.h"

#include <QDialog>
#include <memory>

class AsyncPost;
class IconPicture;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

/// Who the feedback comes from and where it goes.
struct FeedbackContext
{
    QString productName;
    QString captionText; ///< "QUORVEL - Pricelume"
    QString versionText; ///< "2.4"
    QString makerSite; ///< scheme and host of the maker's service
    TextLookup lookup = Untranslated;
};

/// The feedback window: a verdict ("I like it!" or "I dislike it!"), a message and an optional e-mail
/// address, sent to the maker's service with "Send". While the post is under way the window shows the
/// busy cursor and still repaints, but its contents can't be changed or sent again. Deleted when closed.
class TFeedbackForm final : public QDialog
{
    Q_OBJECT
public:
    static constexpr int DesignWidth = 525;
    static constexpr int DesignHeight = 326;
    static constexpr int MaxMessageLength = 10000;
    static constexpr int MaxEmailLength = 100;
    static constexpr int TimeLimitMs = 3000;

    explicit TFeedbackForm(FeedbackContext context, QWidget *parent = nullptr);
    ~TFeedbackForm() override;

    Verdict verdict() const { return m_verdict; }
    bool isSending() const { return m_sending; }

    // Handlers, named as in the window design.
    void Image1Click();
    void Image2Click();
    void BitBtn1Click();

    // Controls, named as in the window design.
    QWidget *Panel3 = nullptr;
    QFrame *Panel4 = nullptr;
    QFrame *Panel5 = nullptr;
    IconPicture *Image1 = nullptr;
    IconPicture *Image2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QWidget *Panel1 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QWidget *Panel2 = nullptr;
    QPushButton *BitBtn1 = nullptr;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void buildWindow();
    QFrame *verdictPanel(IconPicture *&image, const QString &picture, const QString &name, Verdict verdict);
    void choose(Verdict verdict);
    void showVerdictLook(QFrame *panel, bool selected);
    void limitMessage(int position, int added);
    void setSending(bool sending);
    void finishPost(const std::optional<QString> &reply, int errorStatus);
    QString caption(const QFrame *panel) const;

    FeedbackContext m_context;
    Verdict m_verdict = Verdict::None;
    bool m_sending = false;
    std::unique_ptr<AsyncPost> m_post;
    bool m_placed = false;
};
