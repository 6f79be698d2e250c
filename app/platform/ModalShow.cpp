/*
 * Sends every modal dialog through one replaceable handler kept in a function-local static,
 * falling back to exec when none is installed; a null dialog gives 0.
 */
#include "platform/ModalShow.h"

#include <QDialog>

namespace {

TModalHandler& Handler()
{
    static TModalHandler handler;
    return handler;
}

}  // namespace

int ShowModal(QDialog* dialog)
{
    if (!dialog)
        return 0;
    if (const TModalHandler& handler = Handler())
        return handler(dialog);
    return dialog->exec();
}

TModalHandler SetModalHandler(TModalHandler handler)
{
    TModalHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}
