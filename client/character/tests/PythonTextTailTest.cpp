/*
 * Tests CPythonTextTail directly: character labels, chat and info lines, item names, the showing
 * lists, arrangement, picking, titles, guild marks, and cleanup when an instance or its fade ends.
 * The TextTailTest fixture supplies m_tails, a controllable m_timer, instances from Player and
 * MakeFound, and helpers such as Place, Frame and TailInfo. The usual order is: register tails,
 * show them, UpdateShowingTextTail to position them, then ArrangeTextTail to resolve overlaps and
 * expiry before Pick or Render. TailInfo summarizes the chat, label and item map and list counts
 * and the pool, which lets tests see records being freed and reused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "client/character/AbstractGuildMarks.h"
#include "client/character/tests/TextTailTestSupport.h"
#include "engine/graphics/Screen.h"
#include "engine/model/GraphicThingInstance.h"

namespace instancetest {
namespace {

using STextTail = CPythonTextTail::STextTail;

class PythonTextTailTest : public TextTailTest {};

// Registering a second line for vid 1 reuses the same record: its text is replaced and its expiry
// restarts from now. At +1000 ms the new expiry is therefore firstExpiry + 1000.
TEST_F(PythonTextTailTest, AChatLineRegisteredTwiceRenewsTheOneTail) {
    Player(1, 0.0f, 0.0f, true);
    m_tails->RegisterChatTail(1, "hello");
    const STextTail* chat = m_tails->FindChatTextTail(1);
    ASSERT_NE(chat, nullptr);
    const uint32_t firstExpiry = chat->expireTime;
    EXPECT_EQ(firstExpiry, m_timer->GetCurrentMillisecond() + 5000);

    m_timer->AddTime(1000);
    m_tails->RegisterChatTail(1, "again");
    EXPECT_EQ(m_tails->FindChatTextTail(1), chat);
    EXPECT_EQ(chat->text->GetValue(), "again");
    EXPECT_EQ(chat->expireTime, firstExpiry + 1000);
    EXPECT_NE(TailInfo().find("ChatTail 1,"), std::string::npos) << TailInfo();

    // Lines need a live instance of the VID.
    m_tails->RegisterChatTail(9, "nobody");
    EXPECT_FALSE(m_tails->IsChat(9));
}

TEST_F(PythonTextTailTest, AnInfoLineTurnsIntoAChatLineAndTheLabelStandsAboveIt) {
    // A mounted player is used because the line it raises is the one under test, and it must have
    // a label first.
    SInstanceCreateInfo rider = Info(0, CActorInstance::INSTANCE_TYPE_PLAYER);
    rider.vid = 2;
    rider.mountVnum = kMountRace;  // riding raises a chat line, not an info line
    rider.x = 100;
    rider.y = -200;
    CInstanceBase& instance = MakeFound(rider);
    instance.SetMainInstance();
    Frame(instance);
    ASSERT_NE(m_tails->FindCharacterTextTail(2), nullptr);

    m_tails->RegisterInfoTail(2, "info");
    const STextTail* line = m_tails->FindChatTextTail(2);
    ASSERT_NE(line, nullptr);
    // An info line has isChat 0 and a pink color (1, 0.785, 0.785). Its height is the actor's
    // height plus 10.
    EXPECT_EQ(line->isChat, 0u);
    EXPECT_EQ(line->color, D3DXCOLOR(1.0f, 0.785f, 0.785f, 1.0f));
    const float infoHeight = line->height;
    EXPECT_FLOAT_EQ(infoHeight, instance.GetGraphicThingInstanceRef().GetHeight() + 10.0f);

    // An info line does not show the label; a chat line does.
    m_tails->UpdateAllTextTail();
    // An info line alone leaves the label out of the showing list.
    EXPECT_TRUE(m_tails->GetCharacterShowingList().empty());

    // A chat line for the same vid reuses the info record: it turns white and becomes a chat line,
    // but keeps its height.
    m_tails->RegisterChatTail(2, "chat");
    EXPECT_EQ(m_tails->FindChatTextTail(2), line);
    EXPECT_EQ(line->isChat, 1u);
    EXPECT_EQ(line->text->GetValue(), "chat");
    EXPECT_EQ(line->color, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(line->height, infoHeight);
    Place();
    ASSERT_EQ(m_tails->GetCharacterShowingList().size(), 1u);
    const STextTail* label = m_tails->FindCharacterTextTail(2);
    EXPECT_EQ(line->x, 100.0f);
    EXPECT_EQ(line->y, 200.0f);  // the world's y, the pixel y negated
    // The label sits 17 pixels above the line.
    EXPECT_EQ(label->y, line->y - 17.0f);
    EXPECT_EQ(line->text->GetColor(), 0xFFFFFFFFu);
}

TEST_F(PythonTextTailTest, ChatLinesExpireAfterTheLivingTime) {
    Player(1, 0.0f, 0.0f, true);
    // With a living time of 2000, the line expires at +2000 ms. It is still there at exactly +2000
    // and gone at +2001, because only a time past the expiry removes it.
    GetAppModuleValues().textTailLivingTime = 2000;
    m_tails->RegisterChatTail(1, "short");
    m_timer->AddTime(2000);
    m_tails->ArrangeTextTail();
    EXPECT_TRUE(m_tails->IsChat(1));  // due now, not yet past
    m_timer->AddTime(1);
    m_tails->ArrangeTextTail();
    EXPECT_FALSE(m_tails->IsChat(1));
    EXPECT_NE(m_tails->FindCharacterTextTail(1), nullptr);  // the label stays
}

TEST_F(PythonTextTailTest, ItemNamesAtOneSpotStackAndStopAfterTwentyMoves) {
    // 22 names: the first at the top, then a column each (bottom + 5) below the one above, so
    // the first keeps landing on the next one.
    std::vector<std::unique_ptr<CGraphicThingInstance>> owners;
    // Owner i (from index 1) stands at 100 + (i−1)·step, so vid 2 is at 100, vid 3 at 100 + step,
    // and so on up to vid 22 at 100 + 20·step. Vid 1, also at 100, collides with each name in
    // turn.
    for (uint32_t vid = 1; vid <= 22; ++vid) {
        owners.push_back(std::make_unique<CGraphicThingInstance>());
        m_tails->RegisterItemTextTail(vid, "Sword", owners.back().get());
    }
    const float bottom = m_tails->FindItemTextTail(1)->bottom;
    ASSERT_GT(bottom, 0.0f);
    const float step = bottom + 5.0f;
    owners[0]->SetPosition(300.0f, 100.0f, 0.0f);
    for (size_t i = 1; i < owners.size(); ++i)
        owners[i]->SetPosition(300.0f, 100.0f + static_cast<float>(i - 1) * step, 0.0f);
    for (uint32_t vid = 1; vid <= 22; ++vid) m_tails->ShowItemTextTail(vid);
    // Showing an item again does not add it to the list twice, so it still holds 22.
    m_tails->ShowItemTextTail(1);  // already shown
    EXPECT_EQ(m_tails->GetItemShowingList().size(), 22u);

    m_tails->UpdateShowingTextTail();
    m_tails->ArrangeTextTail();
    // Twenty moves took the first name down to the last one (vid 22), where it stays though it
    // still overlaps it.
    EXPECT_EQ(m_tails->FindItemTextTail(1)->y, 100.0f + 20.0f * step);
    EXPECT_EQ(m_tails->FindItemTextTail(21)->y, 100.0f + 19.0f * step);
    EXPECT_EQ(m_tails->FindItemTextTail(2)->y, 100.0f);  // the column itself does not overlap

    // Two names alone at one spot: the first moves below the second.
    m_tails->HideAllTextTail();
    m_tails->ShowItemTextTail(3);
    m_tails->ShowItemTextTail(2);
    // Owner index 2 is vid 3. It now shares vid 2's spot at 100, and vid 3 was shown first.
    owners[2]->SetPosition(300.0f, 100.0f, 0.0f);
    m_tails->UpdateShowingTextTail();
    m_tails->ArrangeTextTail();
    EXPECT_EQ(m_tails->FindItemTextTail(3)->y, 100.0f + bottom + 5.0f);
    EXPECT_EQ(m_tails->FindItemTextTail(2)->y, 100.0f);
    // The text object moves along with the record's y.
    EXPECT_EQ(m_tails->FindItemTextTail(3)->text->GetPosition().y, 100.0f + bottom + 5.0f);
}

TEST_F(PythonTextTailTest, ItemNamesArePickedWhenHiddenEdgesIncluded) {
    CGraphicThingInstance first, second;
    first.SetPosition(200.0f, 300.0f, 0.0f);
    second.SetPosition(500.0f, 300.0f, 0.0f);
    m_tails->RegisterItemTextTail(7, "Shield", &first);
    m_tails->RegisterItemTextTail(4, "Helmet", &second);
    m_tails->ShowItemTextTail(7);
    m_tails->ShowItemTextTail(4);
    m_tails->UpdateShowingTextTail();
    m_tails->ArrangeTextTail();
    // Hiding the tails keeps their last positions, so picking still finds them.
    m_tails->HideAllTextTail();

    const STextTail* shield = m_tails->FindItemTextTail(7);
    const int32_t right = static_cast<int32_t>(shield->x + shield->right);
    const int32_t top = static_cast<int32_t>(shield->y + shield->top);
    // The pick box includes its edges: x + right and y + top hit, while one pixel further right
    // misses.
    EXPECT_EQ(m_tails->Pick(right, top), 7u);
    EXPECT_EQ(shield->text->GetColor(), 0xFF1AE61Au);  // selected: (0.1, 0.9, 0.1)
    EXPECT_EQ(m_tails->Pick(right + 1, top), CPythonTextTail::kNoPick);
    EXPECT_EQ(m_tails->Pick(500, 300), 4u);

    // The owner line widens the name and tells a stranger's item (red) from one's own.
    Player(1, 0.0f, 0.0f, true);
    // The owner line adds its text height plus 4 to the bottom, and widens the left edge to at
    // least half its width plus 1.
    const float oldBottom = shield->bottom;
    m_tails->SetItemTextTailOwner(7, "Player1");
    ASSERT_NE(shield->ownerText, nullptr);
    EXPECT_EQ(shield->ownerText->GetValue(), "Player1's");
    // The owner is the main player, so the line is yellow. A different name turns it red, and an
    // empty name removes the line and restores the old bottom.
    EXPECT_EQ(shield->ownerText->GetColor(), 0xFFFFFF00u);
    int32_t width = 0, height = 0;
    shield->ownerText->GetTextSize(&width, &height);
    EXPECT_EQ(shield->bottom, static_cast<float>(height + 4) + oldBottom);
    EXPECT_LE(shield->left, static_cast<float>(-(width / 2) - 1));
    m_tails->SetItemTextTailOwner(7, "Other");
    EXPECT_EQ(shield->ownerText->GetColor(), 0xFFFF0000u);
    m_tails->SetItemTextTailOwner(7, "");
    EXPECT_EQ(shield->ownerText, nullptr);
    EXPECT_EQ(shield->bottom, oldBottom);
}

TEST_F(PythonTextTailTest, ThePKTitleSwitchFreezesTitlesPrestigeAndLevels) {
    CInstanceBase::RegisterTitleName(3, "Fair");
    CInstanceBase::RegisterTitlePrestigeName(4, "Baron");
    CInstanceBase& player = Player(1, 0.0f, 0.0f, true);
    const STextTail* label = m_tails->FindCharacterTextTail(1);
    ASSERT_NE(label, nullptr);

    const auto raise = [&player] {
        player.SetAlignment(1000);
        player.SetPrestige(5);
        player.SetLevel(3);
    };
    // With the switch off, changes to alignment, prestige and level create no title, prestige or
    // level texts.
    m_tails->EnablePKTitle(false);
    raise();
    EXPECT_EQ(label->titleText, nullptr);
    EXPECT_EQ(label->prestigeText, nullptr);
    EXPECT_EQ(label->levelText, nullptr);

    m_tails->EnablePKTitle(true);
    // With the switch on, the same changes create texts from the registered title and prestige
    // names and "Lv 3".
    raise();
    ASSERT_NE(label->titleText, nullptr);
    ASSERT_NE(label->prestigeText, nullptr);
    ASSERT_NE(label->levelText, nullptr);
    EXPECT_EQ(label->titleText->GetValue(), "Fair");
    EXPECT_EQ(label->prestigeText->GetValue(), "Baron");
    EXPECT_EQ(label->levelText->GetValue(), "Lv 3");

    m_tails->EnablePKTitle(false);
    player.SetAlignment(0);
    player.SetPrestige(0);
    // Turning the switch off again keeps the existing texts, even after alignment and prestige
    // drop to 0.
    EXPECT_NE(label->titleText, nullptr);
    EXPECT_NE(label->prestigeText, nullptr);
}

TEST_F(PythonTextTailTest, LabelsNearerThan1300AreDrawnAtDepthZero) {
    Player(1, 0.0f, 0.0f, true);
    Player(2, 1299.0f, 0.0f);
    CInstanceBase& far = Player(3, 0.0f, 1300.0f);
    // No distances have been computed yet, so all three labels are treated as near and shown.
    m_tails->ShowAllTextTail();  // no distances yet: every label counts as near
    EXPECT_EQ(m_tails->GetCharacterShowingList().size(), 3u);
    Place();

    EXPECT_EQ(m_tails->FindCharacterTextTail(2)->distance, 1299.0f);
    // At 1299 the label is drawn at depth 0.
    EXPECT_EQ(m_tails->FindCharacterTextTail(2)->z, 0.0f);
    const STextTail* farLabel = m_tails->FindCharacterTextTail(3);
    EXPECT_EQ(farLabel->distance, 1300.0f);
    const D3DXVECTOR3& position = far.GetGraphicThingInstanceRef().CGraphicObjectInstance::GetPosition();
    float x = 0.0f, y = 0.0f, depth = 0.0f;
    CScreen::ProjectPositionWithDepth(position.x, position.y, position.z + farLabel->height, &x, &y, &depth);
    ASSERT_NE(depth, 0.0f);
    // At 1300 the depth comes from projecting the position raised by the label height: z = 10 −
    // ortho depth × projected depth.
    EXPECT_FLOAT_EQ(farLabel->z, 10.0f - m_graphic.GetOrthoDepth() * depth);
    EXPECT_EQ(farLabel->text->GetPosition().z, farLabel->z);
}

TEST_F(PythonTextTailTest, TitleAndLevelStandLeftOfTheNameAndFurtherLeftUnderCodePage1256) {
    Player(1, 0.0f, 0.0f, true);
    CInstanceBase& player = Player(2, 400.0f, -300.0f);
    player.SetLevel(12);
    m_tails->AttachTitle(2, "Hero", D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
    const STextTail* label = m_tails->FindCharacterTextTail(2);
    const int32_t name = Width(label->text), title = Width(label->titleText), level = Width(label->levelText);
    ASSERT_GT(name * title * level, 0);
    // The name is centered on x 400, so its left edge is 400 minus half its width.
    const float nameLeft = 400.0f - static_cast<float>(name / 2);

    const struct {
        uint32_t codePage;
        float titleX, levelX;
    } cases[] = {
        {1252, nameLeft, nameLeft - title},
        {1256, nameLeft - title - 4.0f, nameLeft - level - title - 8.0f},
    };
    for (const auto& c : cases) {
        SetDefaultCodePage(c.codePage);
        m_tails->ShowCharacterTextTail(2);
        Place();
        EXPECT_EQ(label->titleText->GetPosition().x, c.titleX) << c.codePage;
        EXPECT_EQ(label->levelText->GetPosition().x, c.levelX) << c.codePage;
        // With a title the name shifts 8 right to 408. The y of 300 is the negated world y of
        // −300.
        EXPECT_EQ(label->text->GetPosition().x, 408.0f) << c.codePage;  // the name moves 8 right
        EXPECT_EQ(label->text->GetPosition().y, 300.0f) << c.codePage;
    }

    // Without a title the name moves 4 and the level stands at its left edge.
    m_tails->DetachTitle(2);
    // Without a title the name shifts only 4, to 404. Under 1256 the level sits at the name's left
    // edge minus its width minus 4.
    for (const auto& c : {std::pair{1252u, nameLeft}, std::pair{1256u, nameLeft - level - 4.0f}}) {
        SetDefaultCodePage(c.first);
        Place();
        EXPECT_EQ(label->levelText->GetPosition().x, c.second) << c.first;
        EXPECT_EQ(label->text->GetPosition().x, 404.0f) << c.first;
    }
}

TEST_F(PythonTextTailTest, ADeletedTailLeavesTheShowingListsAndIsNeverDrawn) {
    Player(1, 0.0f, 0.0f, true);
    CInstanceBase& other = Player(2, 50.0f, 0.0f);
    CGraphicThingInstance owner;
    m_tails->RegisterItemTextTail(5, "Ring", &owner);
    m_tails->ShowAllTextTail();
    m_tails->ShowItemTextTail(5);
    ASSERT_EQ(m_tails->GetCharacterShowingList().size(), 2u);
    ASSERT_EQ(m_tails->GetItemShowingList().size(), 1u);

    // Deleting the item tail and detaching the other label both take the records out of their
    // showing lists at once.
    m_tails->DeleteItemTextTail(5);
    other.DetachTextTail();
    EXPECT_EQ(m_tails->GetCharacterShowingList().size(), 1u);
    EXPECT_TRUE(m_tails->GetItemShowingList().empty());
    // The freed records are reused at once; the lists never see them again.
    m_tails->RegisterItemTextTail(6, "Other", &owner);
    Place();
    m_tails->Render();
    EXPECT_EQ(m_tails->GetCharacterShowingList().size(), 1u);
    EXPECT_TRUE(m_tails->GetItemShowingList().empty());
    // Maps and lists agree: one label is shown, and one item tail is registered but not shown.
    EXPECT_NE(TailInfo().find("ChrTail (Map 1, List 1), ItemTail (Map 1, List 0)"), std::string::npos) << TailInfo();
}

TEST_F(PythonTextTailTest, ASecondLabelForAVidReleasesTheFirst) {
    CInstanceBase& player = Player(1, 0.0f, 0.0f, true);
    m_tails->ShowCharacterTextTail(1);
    const std::string before = TailInfo();
    // Registering a label for vid 1 again releases the old record. It leaves the showing list and
    // goes back to the pool (Pool 1). The new label still shows the player's name.
    m_tails->RegisterCharacterTextTail(0, 0, 1, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), 10.0f);
    EXPECT_TRUE(m_tails->GetCharacterShowingList().empty());
    EXPECT_EQ(TailInfo(), "TextTail: ChatTail 0, ChrTail (Map 1, List 0), ItemTail (Map 0, List 0), Pool 1");
    EXPECT_EQ(m_tails->FindCharacterTextTail(1)->text->GetValue(), player.GetNameString());
    EXPECT_NE(before.find("List 1"), std::string::npos) << before;
}

TEST_F(PythonTextTailTest, ALineSaidWhileTheLabelIsDetachedGoesWithTheInstance) {
    Player(1, 0.0f, 0.0f, true);
    CInstanceBase& ghost = Player(2, 50.0f, 0.0f);
    // Invisibility detaches the label, yet a chat line can still be registered for the vid.
    ghost.SetAffect(CInstanceBase::AFFECT_INVISIBILITY, true);
    EXPECT_EQ(m_tails->FindCharacterTextTail(2), nullptr);
    m_tails->RegisterChatTail(2, "boo");
    ASSERT_TRUE(m_tails->IsChat(2));
    // Destroying the instance removes the line too. Place and Render then run without touching it.
    ghost.Destroy();
    EXPECT_FALSE(m_tails->IsChat(2));
    Place();
    m_tails->Render();
}

// A fading character lets go of its VID at once; its fade ending later must not take the label
// or the line of a character that took the VID meanwhile, whether its own label was shown or
// detached (invisible) when it left.
TEST_F(PythonTextTailTest, AFadeEndingLeavesTheLabelAndLineOfWhoeverTookTheVid) {
    Player(1, 0.0f, 0.0f, true);
    // Runs once with the label shown and once with it detached by invisibility.
    for (const bool invisible : {false, true}) {
        CInstanceBase& leaving = Player(2, 50.0f, 0.0f);
        if (invisible) leaving.SetAffect(CInstanceBase::AFFECT_INVISIBILITY, true);
        m_tails->RegisterChatTail(2, "bye");
        // Starting the fade removes the line at once.
        leaving.DeleteBlendOut();
        EXPECT_FALSE(m_tails->IsChat(2)) << invisible;
        std::erase(m_instances, &leaving);  // forgotten, as the manager forgets a fading one

        CInstanceBase& successor = Player(2, 80.0f, 0.0f);
        m_tails->RegisterChatTail(2, "hello");
        // Ending the old fade must leave alone the line and label of the successor that now holds
        // vid 2.
        CInstanceBase::Delete(&leaving);  // its fade is over
        ASSERT_TRUE(m_tails->IsChat(2)) << invisible;
        // The remaining line belongs to the successor's graphic instance, not to the one that
        // faded out.
        EXPECT_EQ(m_tails->FindChatTextTail(2)->owner, &successor.GetGraphicThingInstanceRef()) << invisible;
        EXPECT_NE(m_tails->FindCharacterTextTail(2), nullptr) << invisible;

        std::erase(m_instances, &successor);
        // Deleting the successor does remove its own line.
        CInstanceBase::Delete(&successor);
        EXPECT_FALSE(m_tails->IsChat(2)) << invisible;
    }
    Place();
    m_tails->Render();
}

TEST_F(PythonTextTailTest, GuildAndAiMarkerLinesOfTheLabel) {
    SInstanceCreateInfo info = Info(kMonsterRace);
    info.vid = 8;
    info.guildId = 3;
    info.guildRole = 3;
    // A guild id and role give the label a guild line and a guild mark, and aiFlags 1 adds a "*"
    // line. A monster race is not counted as a player.
    info.aiFlags = 1;
    MakeFound(info);
    const STextTail* label = m_tails->FindCharacterTextTail(8);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->guildText, nullptr);
    EXPECT_EQ(label->guildText->GetValue(), "|cff00ccff[Lider] |cffffffff- |cffffcc00 Noname");
    EXPECT_NE(label->guildMark, nullptr);
    ASSERT_NE(label->aiFlagText, nullptr);
    EXPECT_EQ(label->aiFlagText->GetValue(), "*");
    EXPECT_FALSE(label->isPlayer);
}

TEST_F(PythonTextTailTest, TheGuildMarkIsTheCellOfItsMarkImage) {
    struct Marks : IAbstractGuildMarks {
        // The stub gives guild 3 mark 1285 and every other guild an invalid mark. Image file names
        // are built from the image index.
        uint32_t GetMarkID(uint32_t guildID) const override { return guildID == 3 ? 1285 : INVALID_MARK_ID; }
        bool GetMarkImageFilename(uint32_t imageIndex, std::string& fileName) const override {
            fileName = "mark/10_" + std::to_string(imageIndex) + ".tga";
            return true;
        }
    } marks;
    for (uint32_t guild : {3u, 4u}) {
        SInstanceCreateInfo info = Info(kMonsterRace);
        info.vid = guild;
        info.guildId = guild;
        MakeFound(info);
        const STextTail* label = m_tails->FindCharacterTextTail(guild);
        ASSERT_NE(label, nullptr);
        ASSERT_NE(label->guildMark, nullptr);
        // Mark 1285 lands on image 1, cell 5. An invalid mark still gets a guild mark object, but
        // with no file name and cell 0.
        EXPECT_EQ(label->guildMark->GetImageFileName(), guild == 3 ? "mark/10_1.tga" : "") << guild;
        EXPECT_EQ(label->guildMark->GetIndex(), guild == 3 ? 5u : 0u) << guild;
    }
}

}  // namespace
}  // namespace instancetest
