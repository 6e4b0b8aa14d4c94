/*
 * Recomputes the margin of each tactic from the shipped model rows and checks which tactic comes
 * out ahead. DemoModel reads a model once in its constructor: revenue, loss curve, competitive
 * indices, and the cost and kill fractions of the treatments the default hybrid allows, grouped by
 * tactic. Margin turns one tactic and one weed population into money, Best picks the leading
 * tactic, and FieldMargin adds the best margins over several populations. The fixture copies the
 * databases into a temporary folder, which has to be in place before a DemoModel is built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "TestSupport.h"
#include "platform/db/db.h"

// The demo models are meant to show every strategy at work: different tactics win on different
// weed populations, No Control wins where weeds are sparse, and two tactics together beat the
// best single tactic on a field with both kinds of patch. These tests work the season out by
// hand from the shipped rows (one cohort at planting, each treatment from planting on kills its
// fraction, linear yield loss) for a few populations the demo is built around.

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

using Population = std::map<std::string, double>;  // weed id -> plants

// The rows of one treatment reduced to what the margin needs: its day relative to planting, its
// whole cost per area and, by weed id, the fraction killed. A weed missing from efficacy is left
// untouched by it.
struct Treatment {
    int dap = 0;
    double cost = 0;
    std::map<std::string, double> efficacy;
};

class DemoModel {
public:
    DemoModel(const fs::path& data, int modelIndex) {
        db::Connection general;
        general.Open(data / "TessarynGeneral.mdb");
        db::Recordset models = general.OpenRecordset("SELECT MDBName FROM Models ORDER BY Id");
        // Models and defaults are paired by position, not by id, so the two are stepped together:
        // index 1 means the second row of each.
        db::Recordset defaults = general.OpenRecordset("SELECT * FROM ModelDefaults ORDER BY rowid");
        for (int i = 0; i < modelIndex; ++i) {
            models.MoveNext();
            defaults.MoveNext();
        }
        revenue_ = defaults.GetDouble("WeedFreeYield") * defaults.GetDouble("CropSellingPrice");
        // These operations take their cost from the model's defaults instead of
        // MechanicalOperations; a Null PRECost or PPICost counts as 0.
        const std::map<std::string, double> applicationCost = {
            {"POSTA", defaults.GetDouble("POSTCost")},
            {"SAPRE", defaults.Field("PRECost").IsNull() ? 0 : defaults.GetDouble("PRECost")},
            {"SAPPI", defaults.Field("PPICost").IsNull() ? 0 : defaults.GetDouble("PPICost")}};
        double sprayVolume = defaults.GetDouble("POSTSprayRate");
        std::string hybrid = defaults.GetText("CropHybridId");

        db::Connection c;
        c.Open(data / (models.GetText("MDBName") + ".mdb"));
        db::Recordset crop = c.OpenRecordset("SELECT * FROM Cbio ORDER BY rowid");
        intercept_ = crop.GetDouble("ylpar1");
        slope_ = crop.GetDouble("ylpar2");
        maxLoss_ = crop.GetDouble("maxyl");
        for (db::Recordset rs = c.OpenRecordset("SELECT weedid, ci FROM cwbio"); !rs.IsEOF(); rs.MoveNext())
            index_[rs.GetText("weedid")] = rs.GetDouble("ci");

        // The map is first filled with empty treatments open to the default hybrid, so that later
        // look-ups in it decide what is feasible.
        std::map<std::string, Treatment> treatments;
        for (db::Recordset rs = c.OpenRecordset("SELECT trtid FROM Ptreatments WHERE reshybrid IN ('NotHerbRes', ?)", {hybrid});
             !rs.IsEOF(); rs.MoveNext())
            treatments[rs.GetText("trtid")];
        for (auto& [id, t] : treatments) {
            for (db::Recordset rs = c.OpenRecordset(
                     "SELECT m.MECHID, m.Cost FROM PtrtmntMech AS p JOIN MechanicalOperations AS m ON p.mechid = m.MECHID "
                     "WHERE p.trtid = ?", {id});
                 !rs.IsEOF(); rs.MoveNext()) {
                auto scenarioCost = applicationCost.find(rs.GetText("MECHID"));
                t.cost += scenarioCost != applicationCost.end() ? scenarioCost->second : rs.GetDouble("Cost");
            }
            for (db::Recordset rs = c.OpenRecordset("SELECT h.HerbCost, p.rate FROM PtrtmntHerb AS p JOIN Herbicides AS h "
                                                    "ON p.Herbid = h.Herbid WHERE p.trtid = ?", {id});
                 !rs.IsEOF(); rs.MoveNext())
                t.cost += rs.GetDouble("rate") * rs.GetDouble("HerbCost");
            // An adjuvant's cost is Rate times AdjCost, and for SpVol also times the spray volume:
            // Rate 0.01 at AdjCost 10 and a volume of 20 costs 0.01 * 10 * 20 = 2, otherwise 0.1.
            for (db::Recordset rs = c.OpenRecordset("SELECT a.AdjCost, p.RateCalc, p.Rate FROM PtrtmntAdj AS p JOIN "
                                                    "Adjuvants AS a ON p.Adjid = a.adjid WHERE p.Trtid = ?", {id});
                 !rs.IsEOF(); rs.MoveNext())
                t.cost += rs.GetDouble("Rate") * rs.GetDouble("AdjCost") * (rs.GetText("RateCalc") == "SpVol" ? sprayVolume : 1);
            for (db::Recordset rs = c.OpenRecordset("SELECT weedid, efficacy FROM PstEff WHERE trtid = ?", {id}); !rs.IsEOF();
                 rs.MoveNext())
                t.efficacy[rs.GetText("weedid")] = rs.GetDouble("efficacy");
        }
        // No Control needs an entry with no treatments, because it has no rows in
        // PTacticTreatments and Margin looks tactics up with at.
        tactics_["AAAANO"];
        for (db::Recordset rs = c.OpenRecordset("SELECT tacticid, trtid, trtDap FROM PTacticTreatments"); !rs.IsEOF(); rs.MoveNext()) {
            auto t = treatments.find(rs.GetText("trtid"));
            if (t == treatments.end()) continue;
            // A copy, since one treatment may serve several tactics on different days.
            Treatment applied = t->second;
            applied.dap = rs.GetInt16("trtDap");
            tactics_[rs.GetText("tacticid")].push_back(applied);
        }
    }

    std::vector<std::string> Tactics() const {
        std::vector<std::string> ids;
        for (const auto& [id, treatments] : tactics_) ids.push_back(id);
        return ids;
    }

    // Treatments act one after another on what is left: 60 plants with efficacies 0.9 and 0.5
    // become 6, then 3. An unknown tactic, or a weed without a ci row, throws std::out_of_range.
    double Margin(const std::string& tactic, const Population& population) const {
        double load = 0, cost = 0;
        for (const Treatment& t : tactics_.at(tactic)) cost += t.cost;
        for (const auto& [weed, plants] : population) {
            double left = plants;
            for (const Treatment& t : tactics_.at(tactic)) {
                auto e = t.efficacy.find(weed);
                // Planting comes first on its day: a treatment that day acts, one before does not.
                if (t.dap >= 0 && e != t.efficacy.end()) left -= left * e->second;
            }
            load += index_.at(weed) * left;
        }
        // The curve yields a fraction, made a percentage to compare with maxLoss_: an intercept of
        // 0 and a slope of 0.002 at load 50 give 10 percent.
        double loss = std::min(maxLoss_, (intercept_ + slope_ * load) * 100);
        // Without this an intercept above 0 would charge a weed free field, and one below 0 could
        // raise the revenue.
        if (loss < 0.00001 || load == 0) loss = 0;
        return revenue_ * (1 - loss / 100) - cost;
    }

    // Replaces the leader only on a strictly higher margin, so a tie keeps No Control, or else the
    // tactic id that sorts first.
    std::string Best(const Population& population) const {
        std::string best = "AAAANO";
        for (const std::string& t : Tactics())
            if (Margin(t, population) > Margin(best, population)) best = t;
        return best;
    }

    // Field margin over equal areas when each population gets the best of the given tactics,
    // or No Control where none of them beats it.
    double FieldMargin(const std::vector<std::string>& carried, const std::vector<Population>& field) const {
        double total = 0;
        for (const Population& p : field) {
            double best = Margin("AAAANO", p);
            for (const std::string& t : carried) best = std::max(best, Margin(t, p));
            total += best;
        }
        return total;
    }

private:
    double revenue_ = 0, intercept_ = 0, slope_ = 0, maxLoss_ = 0;
    std::map<std::string, double> index_;
    std::map<std::string, std::vector<Treatment>> tactics_;
};

class DemoRows : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(data_);
        for (const char* name : {"TessarynGeneral.mdb", "TessarynDemoCorn.mdb", "TessarynDemoSoybean.mdb"})
            fs::copy_file(fs::path(TESSARYN_DATA_DIR) / name, data_ / name);
    }
    TempDir home_;
    // Built from home_, so it has to be declared after it.
    fs::path data_ = home_.path() / "data";
};

}  // namespace

TEST_F(DemoRows, DifferentTacticsWinOnDifferentPopulations) {
    struct Case {
        int model;
        const char* label;
        Population population;
        const char* winner;
    };
    const Case cases[] = {
        {0, "broadleaf patch", {{"RSB", 20}}, "BLPOST"},
        {0, "grass patch", {{"BRG", 60}}, "GRPOST"},
        {0, "mixed patch", {{"RSB", 20}, {"BRG", 60}}, "PREBL"},
        {0, "sparse broadleaf", {{"RSB", 2}}, "AAAANO"},
        {1, "broadleaf patch", {{"RSB", 15}}, "BLPOST"},
        {1, "grass patch", {{"BRG", 60}}, "GRPOST"},
        {1, "sparse broadleaf", {{"RSB", 2}}, "AAAANO"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.model) + " " + k.label);
        DemoModel model(data_, k.model);
        EXPECT_EQ(model.Best(k.population), k.winner);
    }
}

TEST_F(DemoRows, APairBeatsTheBestSingleTacticOverTheSprayerCells) {
    for (int index : {0, 1}) {
        SCOPED_TRACE(index);
        DemoModel model(data_, index);
        const std::vector<Population> field = {{{"RSB", 20}}, {{"BRG", 60}}};
        double single = 0, pair = 0;
        std::vector<std::string> tactics = model.Tactics();
        for (const std::string& t1 : tactics) {
            single = std::max(single, model.FieldMargin({t1}, field));
            // t2 also runs over t1 itself, so pair can never be below single; the check below
            // therefore asks for a real gain of more than 1.
            for (const std::string& t2 : tactics) pair = std::max(pair, model.FieldMargin({t1, t2}, field));
        }
        EXPECT_GT(pair, single + 1.0);
    }
}
