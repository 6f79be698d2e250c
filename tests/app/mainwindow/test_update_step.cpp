// The deferred start's update step: the check dialog over the main window.
#include "main_window_fixture.h"

#include "localization/TarqStrings.h"
#include "update/CheckUpdateFrm.h"

namespace {

// Drives the real update step with the update address pointed at a local port where nothing
// answers, so the check fails without a message and the test sees only the dialog's own behaviour.
TEST_F(MainWindowTest, UpdateStepShowsTheCheckDialogOverTheMainWindow)
{
    // The old value is saved so the end of the test can restore the environment, unsetting the
    // variable when it was absent rather than leaving it set to an empty value.
    const QByteArray saved = qgetenv("MESHWRIGHT_UPDATE_URL");
    // Nothing listens there: the check ends silently.
    qputenv("MESHWRIGHT_UPDATE_URL", "https://127.0.0.1:1/update/kalvo/kalvo.inf");
    Start();
    QWidget* owner = nullptr;
    bool checkRan = false;
    // The driver runs while the dialog is modal. It records the dialog's parent and, for the check
    // form, whether the check had already ended with a result by the time the driver saw it.
    Modal.Driver = [&](QDialog* dialog) {
        owner = dialog->parentWidget();
        if (auto* form = qobject_cast<TCheckUpdateForm*>(dialog))
            checkRan = form->WebUpdate() != nullptr && !form->Checking() && dialog->result() != mrNone;
        return dialog->result();
    };
    Modal.Shown.clear();
    Form->TTarqMainForm::CheckForProductUpdate();

    ASSERT_EQ(Modal.Shown.size(), 1);
    EXPECT_EQ(Modal.Shown[0].ClassName, "TCheckUpdateForm");
    EXPECT_EQ(Modal.Shown[0].Title, SCheckUpdateFormTitle);
    EXPECT_EQ(owner, Form.get());
    EXPECT_TRUE(checkRan);
    EXPECT_TRUE(Messages.Asked.isEmpty());
    // No check form may stay behind as a child of the main window once the step returns.
    EXPECT_TRUE(Form->findChildren<TCheckUpdateForm*>().isEmpty());
    if (saved.isNull())
        qunsetenv("MESHWRIGHT_UPDATE_URL");
    else
        qputenv("MESHWRIGHT_UPDATE_URL", saved);
}

}  // namespace
