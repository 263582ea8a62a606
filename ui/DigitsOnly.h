#pragma once
// Edits that refuse typed characters other than the digits 0 to 9, while
// pasting, dropping and deleting still work, so any text can still arrive.
class QLineEdit;

void makeDigitsOnly(QLineEdit* edit);
