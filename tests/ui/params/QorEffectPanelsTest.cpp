// The per-effect picture panels without a display: which strip each control gets, the faces, the
// editors they make, the amplifiers' knob row and the channel switch of the "Fourteen Cali", and
// the registry that picks a panel by the effect's type id.

#include "effects/model/QorEffectFactory.h"
#include "effects/model/QorEffectInfo.h"
#include "tests/common/ui/LookAndFeelFixture.h"
#include "tests/support/MessagePump.h"
#include "tests/ui/params/EffectPanelFixture.h"
#include "common/ui/lookandfeel/ResourceImage.h"
#include "ui/params/QorAmpBogdanAmpEditor.h"
#include "ui/params/QorAmpCometAmpEditor.h"
#include "ui/params/QorAmpPanteraAmpEditor.h"
#include "ui/params/QorBiChorusEditor.h"
#include "ui/params/QorCompressorEditor.h"
#include "ui/params/QorDriveTubeOdEditor.h"
#include "ui/params/QorEdgeDriveEditor.h"
#include "ui/params/QorEffectEditorRegistry.h"
#include "ui/params/QorFourteenAmpEditor.h"
#include "ui/params/QorGainEditor.h"
#include "ui/params/QorGraphEqGuitarEditor.h"
#include "ui/params/QorImpulseResponseEditor.h"
#include "ui/params/QorIrCabGuitarMonoEditor.h"
#include "ui/params/QorIrCabGuitarMonoExEditor.h"
#include "ui/params/QorJcCleanAmpEditor.h"
#include "ui/params/QorMegaBlackfaceAmpEditor.h"
#include "ui/params/QorMetalDistEditor.h"
#include "ui/params/QorModDelayEditor.h"
#include "ui/params/QorNoiseReductionEditor.h"
#include "ui/params/QorParamEditorBool.h"
#include "ui/params/QorParamEditorNum.h"
#include "ui/params/QorPhaserEditor.h"
#include "ui/params/QorPvNumAmpEditor.h"
#include "ui/params/QorReverbEditor.h"
#include "ui/params/QorSplitter2Editor.h"
#include "ui/params/QorVolumePedalEditor.h"
#include "ui/params/QorWickedRatEditor.h"
#include "ui/params/QorZadavuzEditor.h"
#include "ui/params/QorZulusDriveEditor.h"
#include "ui/params/layout/QorPanelLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <typeinfo>

namespace qor::test
{
namespace
{
/** One panel class: the type id it is made for, its face and the picture of every control that
    has one (a parameter by its index, the buttons by their ids). */
struct PanelRow
{
    // Doubles as the trace label and as the expected answer of classOf, so it has to match a key
    // of the table there letter for letter.
    const char* name;
    QorEffectTypeId typeId;
    int background;
    // An id that is missing here is a statement too: the panel has to answer null for it.
    std::map<int, int> strips;
};

// These ids share the strips maps with the parameter indices. An id equal to an index would make
// two controls compete for one entry.
constexpr int fs = QorEffectEditor::footswitchId, led = QorEffectEditor::ledId, assign = QorEffectEditor::controllerAssignId,
              menu = QorEffectEditor::effectMenuId;

// Takes the map by value and hands it back, so calls can be nested. For the splitter the innermost
// call puts 1234 on 2 and 5, the next adds 1235 on 1, 4 and 6, and the outer one 1238 on 0 and 3.
// An id already in the map is overwritten.
std::map<int, int> same (std::initializer_list<int> ids, int resource, std::map<int, int> rest)
{
    for (int id : ids)
        rest[id] = resource;
    return rest;
}

// The amplifiers differ only in their picture numbers, so one helper builds their rows. A lamp of
// 0 stands for an amplifier without a lamp picture.
std::map<int, int> ampStrips (int knob, int footswitch, int lamp, int assignButton, int menuButton)
{
    std::map<int, int> strips { { fs, footswitch }, { assign, assignButton }, { menu, menuButton } };
    // The entry is left out rather than stored as 0, because any entry makes the test demand a
    // strip that is not null.
    if (lamp != 0)
        strips[led] = lamp;
    // Index 5 is left out on purpose: amplifiers keep that parameter off the panel, so its strip
    // has to be null.
    return same ({ 0, 1, 2, 3, 4, 6, 7 }, knob, strips);
}

// Built once on first use and shared by reference. The strips test and the registry test both read
// it, so a new row changes the counts that both of them check.
const std::vector<PanelRow>& panelRows()
{
    // The reverb class has one row here, for 0x350000. Its other ids differ in the face and have a
    // test of their own.
    static const std::vector<PanelRow> rows {
        { "QorGainEditor", 0x030000, 1213, { { 0, 1215 }, { fs, 1218 }, { led, 1216 }, { assign, 1214 }, { menu, 1217 } } },
        { "QorCompressorEditor", 0x050000, 1207, same ({ 0, 1 }, 1209, { { fs, 1212 }, { led, 1210 }, { assign, 1208 }, { menu, 1211 } }) },
        { "QorNoiseReductionEditor", 0x020000, 1225, { { 0, 1227 }, { 1, 1231 }, { fs, 1230 }, { led, 1228 }, { assign, 1226 }, { menu, 1229 } } },
        { "QorSplitter2Editor", 0x500600, 1232,
          same ({ 0, 3 }, 1238, same ({ 1, 4, 6 }, 1235, same ({ 2, 5 }, 1234, { { assign, 1233 }, { menu, 1237 } }))) },
        { "QorGraphEqGuitarEditor", 0x010000, 1219,
          same ({ 0, 1, 2, 3, 4, 5, 6, 7 }, 1224, { { fs, 1223 }, { led, 1221 }, { assign, 1220 }, { menu, 1222 } }) },
        { "QorVolumePedalEditor", 0x070000, 1240, { { 0, 1245 }, { 1, 1244 }, { fs, 1242 }, { led, 1246 }, { assign, 1241 }, { menu, 1243 } } },
        { "QorModDelayEditor", 0x270000, 1165, same ({ 0, 1, 2, 3, 4 }, 1167, { { fs, 1170 }, { led, 1168 }, { assign, 1166 }, { menu, 1169 } }) },
        { "QorDriveTubeOdEditor", 0x0B0200, 1201, same ({ 0, 1, 2 }, 1203, { { fs, 1206 }, { led, 1204 }, { assign, 1202 }, { menu, 1205 } }) },
        { "QorMetalDistEditor", 0x0C0000, 1195, same ({ 0, 1, 2, 3, 4 }, 1197, { { fs, 1200 }, { led, 1198 }, { assign, 1196 }, { menu, 1199 } }) },
        { "QorZadavuzEditor", 0x0B0D00, 1177, { { 0, 1179 }, { fs, 1182 }, { led, 1180 }, { assign, 1178 }, { menu, 1181 } } },
        { "QorEdgeDriveEditor", 0x0B0C00, 1171, same ({ 0, 1, 2 }, 1173, { { fs, 1176 }, { led, 1174 }, { assign, 1172 }, { menu, 1175 } }) },
        { "QorWickedRatEditor", 0x0B0E00, 1183, same ({ 0, 1, 2 }, 1185, { { fs, 1188 }, { led, 1186 }, { assign, 1184 }, { menu, 1187 } }) },
        { "QorZulusDriveEditor", 0x0B0F00, 1189, same ({ 0, 1, 2 }, 1191, { { fs, 1194 }, { led, 1192 }, { assign, 1190 }, { menu, 1193 } }) },
        { "QorJcCleanAmpEditor", 0x0D0100, 1104, ampStrips (1106, 1109, 1107, 1105, 1108) },
        { "QorPvNumAmpEditor", 0x0E0200, 1137, ampStrips (1139, 1140, 1136, 1138, 1138) },
        { "QorAmpCometAmpEditor", 0x0E0300, 1115, ampStrips (1118, 1119, 0, 1117, 1116) },
        { "QorAmpBogdanAmpEditor", 0x0E0400, 1110, ampStrips (1112, 1113, 1114, 1111, 1111) },
        { "QorAmpPanteraAmpEditor", 0x0E0500, 1132, ampStrips (1134, 1135, 0, 1133, 1133) },
        { "QorMegaBlackfaceAmpEditor", 0x0E0C00, 1126, ampStrips (1128, 1130, 1131, 1127, 1129) },
        { "QorFourteenAmpEditor", 0x0E0800, 1120, [] {
             // The channel switch is one id more than the other amplifiers have, and it reuses the
             // footswitch picture 1125. The lambda is called on the spot so that the map can be
             // extended inside the initialiser.
             auto strips = ampStrips (1123, 1125, 1124, 1122, 1121);
             strips[QorControlId::channelSwitch] = 1125;
             return strips;
         }() },
        { "QorReverbEditor", 0x350000, 1269, same ({ 0, 1, 2, 3, 4 }, 1270, { { fs, 1274 }, { led, 1271 }, { assign, 1268 }, { menu, 1272 } }) },
    };
    return rows;
}

/** The control ids asked about: every parameter index a panel's effect could have, the channel
    parameter, the buttons and their neighbours, and the selector panels' own buttons. */
std::vector<int> probedIds()
{
    std::vector<int> ids;
    // The highest index in any row is 7, so -1 and 8 to 15 check that a panel answers null outside
    // its own range as well.
    for (int i = -1; i < 16; ++i)
        ids.push_back (i);
    for (int i : { 1023, 1024, 1025, 8191, 8192, 8193, 8194, 8195, 8196 })
        ids.push_back (i);
    // Of these only channelSwitch occurs in a row, the one for 0x0E0800. Every other combination
    // of these ids and the rows has to give null.
    for (int i : { QorControlId::channelSwitch, QorControlId::previous, QorControlId::next, QorControlId::open,
                   QorControlId::indicatorLed })
        ids.push_back (i);
    return ids;
}

/** The class name of a panel object, for comparing with a row. */
juce::String classOf (const QorEffectEditor& panel)
{
    // Holds the type_info of each class, to be compared with the object's dynamic type. The match
    // is exact: a class derived from a listed one is not taken for its base, as it would be with
    // dynamic_cast. A new panel class needs an entry here before its row can pass.
    const std::map<juce::String, const std::type_info*> types {
        { "QorGainEditor", &typeid (QorGainEditor) },
        { "QorCompressorEditor", &typeid (QorCompressorEditor) },
        { "QorNoiseReductionEditor", &typeid (QorNoiseReductionEditor) },
        { "QorSplitter2Editor", &typeid (QorSplitter2Editor) },
        { "QorGraphEqGuitarEditor", &typeid (QorGraphEqGuitarEditor) },
        { "QorVolumePedalEditor", &typeid (QorVolumePedalEditor) },
        { "QorModDelayEditor", &typeid (QorModDelayEditor) },
        { "QorDriveTubeOdEditor", &typeid (QorDriveTubeOdEditor) },
        { "QorMetalDistEditor", &typeid (QorMetalDistEditor) },
        { "QorZadavuzEditor", &typeid (QorZadavuzEditor) },
        { "QorEdgeDriveEditor", &typeid (QorEdgeDriveEditor) },
        { "QorWickedRatEditor", &typeid (QorWickedRatEditor) },
        { "QorZulusDriveEditor", &typeid (QorZulusDriveEditor) },
        { "QorJcCleanAmpEditor", &typeid (QorJcCleanAmpEditor) },
        { "QorPvNumAmpEditor", &typeid (QorPvNumAmpEditor) },
        { "QorAmpCometAmpEditor", &typeid (QorAmpCometAmpEditor) },
        { "QorAmpBogdanAmpEditor", &typeid (QorAmpBogdanAmpEditor) },
        { "QorAmpPanteraAmpEditor", &typeid (QorAmpPanteraAmpEditor) },
        { "QorMegaBlackfaceAmpEditor", &typeid (QorMegaBlackfaceAmpEditor) },
        { "QorFourteenAmpEditor", &typeid (QorFourteenAmpEditor) },
        { "QorReverbEditor", &typeid (QorReverbEditor) },
        { "QorImpulseResponseEditor", &typeid (QorImpulseResponseEditor) },
        { "QorIrCabGuitarMonoEditor", &typeid (QorIrCabGuitarMonoEditor) },
        { "QorIrCabGuitarMonoExEditor", &typeid (QorIrCabGuitarMonoExEditor) },
        { "QorBiChorusEditor", &typeid (QorBiChorusEditor) },
        { "QorPhaserEditor", &typeid (QorPhaserEditor) },
    };
    // The type_info objects are compared by value, not by address, since the language does not
    // promise one address per type.
    for (const auto& [name, type] : types)
        if (*type == typeid (panel))
            return name;
    // No row has this name, so an unlisted class fails the comparison with a readable message.
    return "?";
}

// Googletest makes a new fixture for each test, so the catalogue and the owner start fresh there.
// Inside a test that shows several panels they are shared, which is why the loops clear the
// owner's editors and detach each panel before the next.
class EffectPanelsTest : public LookAndFeelTest
{
protected:
    void SetUp() override { makeDefault (LookAndFeelKind::Standard); }

    /** A fresh copy of the catalogue's effect of that id. */
    std::shared_ptr<QorEffectInfo> catalogueEffect (QorEffectTypeId id) const
    {
        // EXPECT does not leave the function, so the null is returned as well and the caller
        // decides whether to stop.
        const auto& entry = catalogue.getEffect (id);
        EXPECT_NE (entry, nullptr) << std::hex << id;
        if (entry == nullptr)
            return nullptr;
        // The tests reverse, erase and overwrite parameters. Working on a clone keeps those
        // changes out of the catalogue.
        auto effect = QorEffectInfo::clone (*entry);
        effect->on = 1.0f;
        return effect;
    }

    /** The registry's panel for the effect, initialised and sized in the owner's parameters
        panel. */
    std::shared_ptr<QorEffectEditor> showPanel (const std::shared_ptr<QorEffectInfo>& effect, int width = 1560, int height = 420)
    {
        // An effect whose id has no maker gives null, which is passed on so that callers can
        // assert on it.
        auto panel = QorEffectEditorRegistry::getInstance().make (owner, effect);
        if (panel == nullptr)
            return nullptr;
        panel->init();
        // The parent is 40 pixels taller than the panel, which is then placed at y 40. With the
        // defaults the parent is 1560 by 460 and the panel fills all of it below the top 40 rows.
        owner.paramsPanel.setBounds (0, 0, width, height + 40);
        owner.paramsPanel.addAndMakeVisible (*panel);
        // Puts the panel behind any other children that the owner's parameters panel has.
        panel->toBack();
        // The size is set last, after init and after the panel has its parent, so the layout the
        // tests measure is the one for the final size.
        panel->setBounds (0, 40, width, height);
        return panel;
    }

    // Const, so that the tests work on copies from catalogueEffect and not on the entries
    // themselves.
    const QorEffectFactory catalogue { nullptr };
    // Records what panels do to their owner: the editors they make end up in paramEditors, and the
    // values they send in values.
    TestPanelOwner owner;
};

TEST_F (EffectPanelsTest, EveryPanelAnswersAStripExactlyForItsControlsWithTheirPictures)
{
    // Pins the table's size, so that a row cannot be dropped without notice and leave its panel
    // untested.
    ASSERT_EQ (panelRows().size(), 21u);
    for (const auto& row : panelRows())
    {
        SCOPED_TRACE (row.name);
        // A record with nothing but the type id is enough. The strips are asked for without init
        // and without a size, so they must not depend on the parameters or on the layout.
        auto effect = std::make_shared<QorEffectInfo>();
        effect->typeId = row.typeId;
        auto panel = QorEffectEditorRegistry::getInstance().make (owner, effect);
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (classOf (*panel), row.name);
        EXPECT_EQ (panel->getBackgroundImage(), row.background);

        for (int id : probedIds())
        {
            SCOPED_TRACE (id);
            const auto strip = panel->createControlImageStrip (id);
            const auto expected = row.strips.find (id);
            // The check runs both ways: a listed id needs its picture, and an unlisted one has to
            // give null. A strip too many fails just like a missing one.
            if (expected == row.strips.end())
            {
                EXPECT_EQ (strip, nullptr);
                continue;
            }
            // ASSERT rather than EXPECT, because the following lines dereference the strip and
            // then its picture.
            ASSERT_NE (strip, nullptr);
            ASSERT_TRUE (strip->hasImage()) << "picture " << expected->second << " does not load";
            ASSERT_NE (strip->getResourceImage(), nullptr);
            EXPECT_EQ (strip->getResourceImage()->getIndex(), expected->second);
            // Every control lies on its panel.
            const auto r = strip->relativeBounds;
            // The bounds are fractions of the panel, so 1.0 is its right or bottom edge whatever
            // its size in pixels.
            EXPECT_TRUE (r.getX() >= 0.0 && r.getY() >= 0.0 && r.getWidth() > 0.0 && r.getHeight() > 0.0
                         && r.getRight() <= 1.0 && r.getBottom() <= 1.0);
            EXPECT_GT (strip->getNumFrames(), 0);
        }
    }
}

TEST_F (EffectPanelsTest, TheGivenRowsPlaceTheirControlsExactly)
{
    // The doubles are the control's place as fractions of the panel. The integers are the offset
    // and size for drawing, in whole units and separate from the place.
    struct Given
    {
        QorEffectTypeId typeId;
        int controlId;
        double x, y, w, h;
        int offsetX, offsetY, drawWidth, drawHeight;
    };
    // For the first row the knob spans 0.360544 to 0.360544 + 0.267574 = 0.628118 of the panel's
    // width. The rows cover a pedal, an amplifier and the one channel switch.
    const Given rows[] {
        { 0x030000, 0, 0.360544, 0.134981, 0.267574, 0.256654, -4, -14, 124, 124 },
        { 0x030000, fs, 0.371882, 0.612167, 0.247166, 0.214829, -3, -4, 138, 154 },
        { 0x030000, led, 0.421769, 0.020913, 0.133787, 0.115970, -3, -4, 77, 77 },
        { 0x030000, assign, 0.240363, 0.058935, 0.147392, 0.072243, 0, 0, 89, 44 },
        { 0x030000, menu, 0.619048, 0.055133, 0.147392, 0.072243, 0, 0, 89, 44 },
        { 0x0E0400, 0, 0.215630, 0.630000, 0.077581, 0.288000, 5, 5, 158, 158 },
        { 0x0E0400, 4, 0.291436, 0.629540, 0.078039, 0.290557, 5, 5, 158, 158 },
        { 0x0E0400, 7, 0.669890, 0.629540, 0.078039, 0.290557, 5, 5, 158, 158 },
        { 0x0E0400, fs, 0.045636, 0.618000, 0.055904, 0.196000, 9, 6, 84, 84 },
        { 0x0E0400, led, 0.156303, 0.760000, 0.018254, 0.064000, 0, 0, 42, 42 },
        { 0x0E0400, menu, 0.844267, 0.734000, 0.021107, 0.080000, 0, 0, 29, 31 },
        { 0x0E0800, QorControlId::channelSwitch, 0.209926, 0.668675, 0.0536224, 0.220884, 10, -7, 84, 88 },
    };
    for (const auto& g : rows)
    {
        SCOPED_TRACE (juce::String::toHexString (g.typeId) + " " + juce::String (g.controlId));
        auto effect = std::make_shared<QorEffectInfo>();
        effect->typeId = g.typeId;
        const auto panel = QorEffectEditorRegistry::getInstance().make (owner, effect);
        ASSERT_NE (panel, nullptr);
        const auto strip = panel->createControlImageStrip (g.controlId);
        ASSERT_NE (strip, nullptr);
        // EXPECT_DOUBLE_EQ allows only a few units in the last place, so fractions that had passed
        // through float would fail here.
        EXPECT_DOUBLE_EQ (strip->relativeBounds.getX(), g.x);
        EXPECT_DOUBLE_EQ (strip->relativeBounds.getY(), g.y);
        EXPECT_DOUBLE_EQ (strip->relativeBounds.getWidth(), g.w);
        EXPECT_DOUBLE_EQ (strip->relativeBounds.getHeight(), g.h);
        EXPECT_EQ (strip->drawOffset, juce::Point<int> (g.offsetX, g.offsetY));
        EXPECT_EQ (strip->drawSize, juce::Point<int> (g.drawWidth, g.drawHeight));
    }
}

TEST_F (EffectPanelsTest, TheReverbPanelWearsEachReverbsOwnFace)
{
    // The whole id decides the face: 0x370000 has 1275, while 0x370001 falls back to 1265. The
    // face of 0x3A0000 is the same as the default one. Negative ids are listed because the id type
    // is signed.
    const std::pair<QorEffectTypeId, int> faces[] {
        { 0x300000, 1276 }, { 0x320000, 1266 }, { 0x330000, 1267 }, { 0x350000, 1269 }, { 0x360000, 1273 },
        { 0x370000, 1275 }, { 0x3A0000, 1265 },
        // Ids the panel is never registered for still get the default face.
        { 0x310000, 1265 }, { 0x340000, 1265 }, { 0x380000, 1265 }, { 0x2F0000, 1265 }, { 0x300100, 1265 },
        { 0x370001, 1265 }, { 0, 1265 }, { -1, 1265 }, { std::numeric_limits<QorEffectTypeId>::min(), 1265 },
    };
    for (const auto& [id, face] : faces)
    {
        SCOPED_TRACE (juce::String::toHexString (id));
        auto effect = std::make_shared<QorEffectInfo>();
        effect->typeId = id;
        // Made directly and not through the registry, which returns null for the ids that test the
        // fallback.
        QorReverbEditor panel (owner, effect);
        EXPECT_EQ (panel.getBackgroundImage(), face);
        // The number alone proves little, so the picture behind it is loaded too.
        EXPECT_TRUE (cmn::ResourceImage (face).hasImage());
    }
}

TEST_F (EffectPanelsTest, AmplifierPanelsShowSevenKnobsInTheAmplifiersOrderAndHideTheRest)
{
    // The flag tells whether the lamp shows. It is false for the same two ids whose rows pass a
    // lamp of 0 to ampStrips.
    const std::pair<QorEffectTypeId, bool> amps[] { { 0x0D0100, true },  { 0x0E0200, true }, { 0x0E0300, false }, { 0x0E0400, true },
                                                    { 0x0E0500, false }, { 0x0E0C00, true }, { 0x0E0800, true } };
    for (const auto& [id, withLed] : amps)
    {
        SCOPED_TRACE (juce::String::toHexString (id));
        // The owner outlives the pass. Editors left from the previous amplifier would spoil the
        // count below.
        owner.paramEditors.clear();
        auto effect = catalogueEffect (id);
        ASSERT_NE (effect, nullptr);
        const auto panel = showPanel (effect);
        ASSERT_NE (panel, nullptr);

        // Every parameter has its editor: the hidden "Output" (5) where the amplifier has one, and
        // the "Fourteen Cali"'s "Channel" (1024), first in its list.
        ASSERT_EQ (owner.paramEditors.size(), effect->parameters.size());
        // Seven knobs are shown, so at least eight editors means that every amplifier here has at
        // least one hidden one.
        ASSERT_GE (owner.paramEditors.size(), 8u);
        if (id == 0x0E0800)
        {
            EXPECT_EQ (owner.paramEditors.front()->getParamInfo()->number, QorFourteenAmpEditor::channelParameter);
        }

        std::vector<std::pair<int, int>> shown; // x, parameter index
        for (const auto& editor : owner.paramEditors)
        {
            const int index = editor->getParamInfo()->number;
            ASSERT_NE (dynamic_cast<QorParamEditorNum*> (editor.get()), nullptr) << index;
            // Hidden parameters keep their editor but get empty bounds. Code that walks the
            // owner's editors therefore still meets them.
            if (index == 5 || index == 1024)
                EXPECT_TRUE (editor->getBounds().isEmpty()) << index;
            else
            {
                EXPECT_FALSE (editor->getBounds().isEmpty()) << index;
                EXPECT_TRUE (panel->getLocalBounds().contains (editor->getBounds())) << index;
                shown.emplace_back (editor->getX(), index);
            }
        }
        // Pairs compare by x first, which turns the list into the order from left to right. The
        // index only matters when two editors share an x.
        std::sort (shown.begin(), shown.end());
        std::vector<int> order;
        for (const auto& s : shown)
            order.push_back (s.second);
        // The order on the face is not the order of the indices. In the exact rows above for
        // 0x0E0400, index 0 lies at 0.2156, index 4 at 0.2914 and index 7 at 0.6699, so 4 comes
        // second and 7 last.
        EXPECT_EQ (order, (std::vector<int> { 0, 4, 3, 2, 6, 1, 7 }));

        // The lamp button exists even on an amplifier without a lamp picture. It is hidden, not
        // null, so callers can rely on the pointer.
        auto* lamp = panel->getSpecialButton (led);
        ASSERT_NE (lamp, nullptr);
        EXPECT_EQ (lamp->isVisible(), withLed);
        EXPECT_TRUE (panel->getSpecialButton (fs)->isVisible());
        owner.paramsPanel.removeChildComponent (panel.get());
    }
}

TEST_F (EffectPanelsTest, SwitchEditorsGoByTheParametersIndexAndTheSplitterHasNoFootswitch)
{
    struct Case
    {
        QorEffectTypeId id;
        // Parameter indices that are expected to get an on/off editor. All others need a numeric
        // one.
        std::vector<int> switches;
        bool withFootswitch;
    };
    // A picture of its own does not make a switch: parameter 1 of 0x070000 has another picture
    // than parameter 0, yet it stays numeric.
    const Case cases[] { { 0x020000, { 1 }, true }, { 0x500600, { 0, 3 }, false }, { 0x030000, {}, true }, { 0x070000, {}, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.id));
        owner.paramEditors.clear();
        auto effect = catalogueEffect (c.id);
        ASSERT_NE (effect, nullptr);
        // The rule follows the index even when the list comes in another order.
        std::reverse (effect->parameters.begin(), effect->parameters.end());
        const auto panel = showPanel (effect, 640, 420);
        ASSERT_NE (panel, nullptr);
        ASSERT_EQ (owner.paramEditors.size(), effect->parameters.size());
        for (size_t i = 0; i < effect->parameters.size(); ++i)
        {
            const auto& editor = owner.paramEditors[i];
            const int index = effect->parameters[i]->number;
            // Compares the pointers, so the editor has to hold the effect's own parameter object
            // and not an equal copy.
            EXPECT_EQ (editor->getParamInfo(), effect->parameters[i]) << "made in the effect's order";
            const bool isSwitch = std::find (c.switches.begin(), c.switches.end(), index) != c.switches.end();
            // The two checks together demand exactly one kind: a switch must not be numeric too,
            // and an editor of a third kind fails.
            EXPECT_EQ (dynamic_cast<QorParamEditorBool*> (editor.get()) != nullptr, isSwitch) << index;
            EXPECT_EQ (dynamic_cast<QorParamEditorNum*> (editor.get()) != nullptr, ! isSwitch) << index;
            EXPECT_FALSE (editor->getBounds().isEmpty()) << index;
        }
        // The splitter's row has neither a footswitch nor a lamp picture, so the two buttons show
        // or hide together.
        EXPECT_EQ (panel->getSpecialButton (fs)->isVisible(), c.withFootswitch);
        EXPECT_EQ (panel->getSpecialButton (led)->isVisible(), c.withFootswitch);
        EXPECT_TRUE (panel->getSpecialButton (assign)->isVisible());
        EXPECT_TRUE (panel->getSpecialButton (menu)->isVisible());
        owner.paramsPanel.removeChildComponent (panel.get());
    }
}

/** The "Fourteen Cali" panel with its channel parameter at a given value. */
class ChannelSwitchTest : public EffectPanelsTest
{
protected:
    // The returned reference is valid as long as the panel member holds this panel. Another build
    // replaces the member.
    QorFourteenAmpEditor& build (double channel)
    {
        effect = catalogueEffect (0x0E0800);
        EXPECT_EQ (effect->parameters.front()->number, QorFourteenAmpEditor::channelParameter);
        // Has to come before showPanel, because the switch takes its state from the parameter
        // while the panel is being built and does not look at it again later.
        effect->parameters.front()->value = channel;
        panel = showPanel (effect);
        auto* fourteen = dynamic_cast<QorFourteenAmpEditor*> (panel.get());
        EXPECT_NE (fourteen, nullptr);
        return *fourteen;
    }

    // Members of this class are destroyed before those of its base, so the panel goes before the
    // owner it was made with.
    std::shared_ptr<QorEffectInfo> effect;
    std::shared_ptr<QorEffectEditor> panel;
};

TEST_F (ChannelSwitchTest, TheSwitchStartsFromTheChannelRoundedToNearest)
{
    // The value 0.6 separates rounding from cutting off, which would give 0 and leave the switch
    // off. The value 0.4 shows that not everything above zero counts as on.
    const std::pair<double, bool> cases[] { { 0.0, false }, { 0.4, false }, { 0.6, true }, { 1.0, true } };
    for (const auto& [value, on] : cases)
    {
        SCOPED_TRACE (value);
        owner.paramEditors.clear();
        auto& fourteen = build (value);
        ASSERT_NE (fourteen.getChannelSwitch(), nullptr);
        EXPECT_EQ (fourteen.getChannelSwitch()->getToggleState(), on);
        EXPECT_TRUE (fourteen.getChannelSwitch()->isVisible());
        // The switch is placed by its own strip, scaled to the panel's current size.
        EXPECT_EQ (fourteen.getChannelSwitch()->getBounds(),
                   fourteen.getChannelSwitch()->getStrip()->getControlBounds (fourteen.getWidth(), fourteen.getHeight()));
        owner.paramsPanel.removeChildComponent (panel.get());
    }
}

TEST_F (ChannelSwitchTest, AClickFlipsTheChannelPostsItAndTheLampsColourFollowsAtOnce)
{
    auto& fourteen = build (0.0);
    auto& channel = *fourteen.getChannelSwitch();
    auto& lamp = *fourteen.getSpecialButton (led);

    // The lamp: dark while neither pressed nor on, else the channel's colour; the switch itself
    // follows the base rule.
    EXPECT_EQ (fourteen.getStripFrame (lamp, false, false), 0);
    // A lit lamp uses frame 2 for channel 0 and frame 1 for channel 1, so the frame number falls
    // as the channel rises.
    EXPECT_EQ (fourteen.getStripFrame (lamp, false, true), 2);
    EXPECT_EQ (fourteen.getStripFrame (lamp, true, false), 2);
    EXPECT_EQ (fourteen.getStripFrame (channel, false, false), 0);
    EXPECT_EQ (fourteen.getStripFrame (channel, false, true), 1);

    // Calling the handler directly bypasses the button's own click handling. The new toggle state
    // checked next is therefore the handler's work.
    channel.onClick();
    EXPECT_TRUE (channel.getToggleState());
    // The parameter changes inside the click, before any message is handled. That is why the
    // lamp's frame below is already the new one.
    EXPECT_EQ (effect->parameters.front()->value, 1.0);
    EXPECT_EQ (fourteen.getStripFrame (lamp, false, true), 1) << "before the device answers";
    EXPECT_EQ (fourteen.getStripFrame (lamp, false, false), 0);
    EXPECT_EQ (fourteen.getStripFrame (channel, false, true), 1);
    EXPECT_TRUE (owner.values.empty()) << "posted, not sent at once";
    // The send is queued on the message loop, so it arrives only once messages are pumped.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return owner.values.size() == 1; }));
    // The last element is the new channel value. The middle one is 0, although the channel
    // parameter's own number is 1024.
    EXPECT_EQ (owner.values.back(), std::make_tuple (owner.selected, 0, 1));

    channel.onClick();
    EXPECT_FALSE (channel.getToggleState());
    EXPECT_EQ (effect->parameters.front()->value, 0.0);
    EXPECT_EQ (fourteen.getStripFrame (lamp, false, true), 2);
    // The owner's list keeps growing, so the second click is awaited as a total of two, and back()
    // is its entry.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return owner.values.size() == 2; }));
    EXPECT_EQ (owner.values.back(), std::make_tuple (owner.selected, 0, 0));
}

TEST_F (ChannelSwitchTest, WithoutAChannelParameterNoSwitchShowsAndNoOtherParameterChanges)
{
    // A record that lost its channel: its first parameter is the gain.
    effect = catalogueEffect (0x0E0800);
    // Only the clone loses its first parameter. A panel that took the first entry for the channel
    // without checking its number would now write to the wrong one.
    effect->parameters.erase (effect->parameters.begin());
    const auto firstBefore = effect->parameters.front()->value;
    panel = showPanel (effect);
    auto* fourteen = dynamic_cast<QorFourteenAmpEditor*> (panel.get());
    ASSERT_NE (fourteen, nullptr);
    // The switch object is still made. Without its parameter it is merely hidden and has empty
    // bounds.
    ASSERT_NE (fourteen->getChannelSwitch(), nullptr);
    EXPECT_FALSE (fourteen->getChannelSwitch()->isVisible());
    EXPECT_TRUE (fourteen->getChannelSwitch()->getBounds().isEmpty());
    // The handler has to do nothing, even when it is called on the hidden switch.
    fourteen->getChannelSwitch()->onClick();
    // A post made by the click would run before this one.
    bool markerRan = false;
    juce::MessageManager::callAsync ([&markerRan] { markerRan = true; });
    // Without this wait the empty list below would prove nothing, since a send might still be
    // queued. It also keeps markerRan in scope until the lambda that refers to it has run.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return markerRan; }));
    EXPECT_EQ (effect->parameters.front()->value, firstBefore);
    EXPECT_TRUE (owner.values.empty());
}

TEST_F (ChannelSwitchTest, AChannelChangedElsewhereShowsOnlyOnAPanelBuiltAfterIt)
{
    auto& first = build (0.0);
    // Changes the parameter behind the panel's back, as an update from elsewhere would.
    effect->parameters.front()->value = 1.0;
    // Neither a refresh of the buttons nor a new layout reads the channel again, so the switch
    // keeps the state it was built with.
    first.updateOnOffButtons();
    first.resized();
    EXPECT_FALSE (first.getChannelSwitch()->getToggleState());
    owner.paramsPanel.removeChildComponent (panel.get());
    owner.paramEditors.clear();

    // Kept in a local so that the first panel stays alive in the member. Both panels work on the
    // same effect record.
    auto later = showPanel (effect);
    auto* second = dynamic_cast<QorFourteenAmpEditor*> (later.get());
    ASSERT_NE (second, nullptr);
    EXPECT_TRUE (second->getChannelSwitch()->getToggleState());
}

TEST_F (EffectPanelsTest, TheRegistryKnowsItsThirtyTwoIdsAndNoOther)
{
    // This is the shared instance, so the test only reads it. Adding and dropping makers is tried
    // on a separate registry.
    auto& registry = QorEffectEditorRegistry::getInstance();
    EXPECT_EQ (registry.size(), 32);
    std::map<QorEffectTypeId, juce::String> expected;
    for (const auto& row : panelRows())
        expected[row.typeId] = row.name;
    // The id 0x350000 is already there from the rows and is only written again with the same name.
    // That makes 21 rows, 6 further reverbs and 5 list panels, 32 in all.
    for (QorEffectTypeId reverb : { 0x300000, 0x320000, 0x330000, 0x350000, 0x360000, 0x370000, 0x3A0000 })
        expected[reverb] = "QorReverbEditor";
    // The panels that pick from a list on a screen.
    for (const auto& [id, name] : { std::pair<QorEffectTypeId, const char*> { 0x3E0000, "QorImpulseResponseEditor" },
                                    { 0x120000, "QorIrCabGuitarMonoEditor" }, { 0x120100, "QorIrCabGuitarMonoExEditor" },
                                    { 0x1B0000, "QorBiChorusEditor" }, { 0x160000, "QorPhaserEditor" } })
        expected[id] = name;
    ASSERT_EQ (expected.size(), 32u);
    for (const auto& [id, name] : expected)
    {
        SCOPED_TRACE (juce::String::toHexString (id));
        EXPECT_TRUE (registry.contains (id));
        auto effect = std::make_shared<QorEffectInfo>();
        effect->typeId = id;
        const auto panel = registry.make (owner, effect);
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (classOf (*panel), name);
        // The panel has to keep the very record it was given, since the pointers are compared.
        EXPECT_EQ (panel->getEffect(), effect);
        // Each call makes a panel of its own.
        EXPECT_NE (registry.make (owner, effect), panel);
    }

    // The hidden amplifiers, the stages, the placeholder and ids next to registered ones get none.
    for (QorEffectTypeId id : { 0x0E0600, 0x0E0700, 0x10000000, 0x0E0100, 0x0D0000, 0x030001, 0x340000, 0x3E0001, 0x120200,
                                0x160100, 0x1B0001, 0, -1 })
    {
        SCOPED_TRACE (juce::String::toHexString (id));
        EXPECT_FALSE (registry.contains (id));
        auto effect = std::make_shared<QorEffectInfo>();
        effect->typeId = id;
        EXPECT_EQ (registry.make (owner, effect), nullptr);
    }
    // A null effect gives null and is not dereferenced.
    EXPECT_EQ (registry.make (owner, nullptr), nullptr);
}

TEST_F (EffectPanelsTest, ARegistryTakesReplacesAndDropsMakers)
{
    // An instance of its own starts empty, and what is added here does not reach the shared
    // registry.
    QorEffectEditorRegistry registry;
    EXPECT_EQ (registry.size(), 0);
    auto effect = std::make_shared<QorEffectInfo>();
    effect->typeId = 0x123400;
    EXPECT_EQ (registry.make (owner, effect), nullptr);

    int made = 0;
    // The counter is captured by reference, so the test can tell later whether this maker was
    // called again.
    registry.add (0x123400, [&] (QorEffectEditorOwner& o, const std::shared_ptr<QorEffectInfo>& e) -> std::shared_ptr<QorEffectEditor> {
        ++made;
        return std::make_shared<QorGainEditor> (o, e);
    });
    // The panel is a temporary that is gone at the end of the statement, so only its type is
    // checked.
    EXPECT_NE (dynamic_cast<QorGainEditor*> (registry.make (owner, effect).get()), nullptr);
    // Adding under an id that is already taken replaces the maker, with no need to remove the old
    // one first.
    registry.add (0x123400, [] (QorEffectEditorOwner& o, const std::shared_ptr<QorEffectInfo>& e) -> std::shared_ptr<QorEffectEditor> {
        return std::make_shared<QorReverbEditor> (o, e);
    });
    EXPECT_NE (dynamic_cast<QorReverbEditor*> (registry.make (owner, effect).get()), nullptr);
    // Still 1 after the second make, so the replaced maker no longer runs.
    EXPECT_EQ (made, 1);
    // An empty function removes the entry instead of being stored, so contains turns false and
    // make returns null.
    registry.add (0x123400, {});
    EXPECT_FALSE (registry.contains (0x123400));
    EXPECT_EQ (registry.make (owner, effect), nullptr);
}

TEST_F (EffectPanelsTest, EveryPanelOfTheCatalogueBuildsPaintsAndPlacesEveryEditor)
{
    int built = 0;
    for (const auto& [id, entry] : catalogue.getEffects())
    {
        // The catalogue also holds effects without a picture panel. They are passed over and do
        // not count as built.
        if (! QorEffectEditorRegistry::getInstance().contains (id))
            continue;
        SCOPED_TRACE (entry->name);
        owner.paramEditors.clear();
        auto effect = catalogueEffect (id);
        // A smaller size than the default, with other proportions, so the placing is tested on a
        // second shape.
        const auto panel = showPanel (effect, 900, 260);
        ASSERT_NE (panel, nullptr);
        ++built;
        EXPECT_NE (panel->getBackground(), nullptr) << "its face loads";
        EXPECT_EQ (owner.paramEditors.size(), effect->parameters.size());
        for (const auto& editor : owner.paramEditors)
        {
            EXPECT_EQ (editor->getParentComponent(), panel.get());
            // An editor hidden by empty bounds at the origin passes as well, since an empty
            // rectangle there counts as contained.
            EXPECT_TRUE (panel->getLocalBounds().contains (editor->getBounds())) << editor->getParamInfo()->name;
        }
        // The image starts out fully transparent, so any alpha at a pixel must come from painting.
        juce::Image image (juce::Image::ARGB, 900, 260, true);
        juce::Graphics g (image);
        // Paints the panel and its children straight into the image, which needs no window.
        panel->paintEntireComponent (g, false);
        // The pixel at 450, 130 is the middle of the 900 by 260 image.
        EXPECT_GT (image.getPixelAt (450, 130).getAlpha(), 0) << "the face is drawn";
        owner.paramsPanel.removeChildComponent (panel.get());
    }
    // Equals the registry's size, so every registered id has an effect in the catalogue and none
    // was left out of the loop.
    EXPECT_EQ (built, 32);
}
} // namespace
} // namespace qor::test
