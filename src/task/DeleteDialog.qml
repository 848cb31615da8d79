import QtQuick
import Vuro.App
import Vuro.Task

// The task panel's delete confirmation, opened from C++ with its model: Delete asks the panel to
// delete the task, Cancel keeps it; either closes the dialog.
TaskDeleteDialog {
    id: dialog
    required property DeleteConfirm confirm
    message: confirm.body
    onConfirmed: {
        dialog.confirm.confirm()
        dialog.close()
    }
    onCancelled: dialog.close()
}
