// "Fonts...": the review font's face and size, the only two things the views take
// from it (weight, slant and underline are the chunk states' cues).
#pragma once

#include <QDialog>
#include <QFont>

class QComboBox;
class QFontComboBox;
class QLabel;

namespace kor::upgrader::views {

class CReviewFontDlg : public QDialog {
    Q_OBJECT
public:
    // Opens on the face the views really show for `current` (a substitute when its
    // family is not installed) and its size.
    CReviewFontDlg(const QFont& current, QWidget* parent = nullptr);

    // The chosen face and size, upright and of normal weight.
    QFont SelectedFont() const;
    // Sets the size field (points); false when `points` is not a size the views take.
    bool SetPointSize(int points);
    QFontComboBox* FaceBox() const { return m_face; }
    QComboBox* SizeBox() const { return m_size; }

    // The sizes offered and taken, in points.
    static constexpr int kMinPoints = 6;
    static constexpr int kMaxPoints = 72;

private:
    void UpdateSample();

    QFontComboBox* m_face;
    QComboBox* m_size;
    QLabel* m_sample;
};

// The review font made of a face and a size alone.
QFont ReviewFontOf(const QString& family, int points);

}  // namespace kor::upgrader::views
