-- Demonstration model: corn with annual weeds. Every row is invented.
.read ModelTables.sqlpart

INSERT INTO Cbio (CropID, CropName, emerge, CANOPY, compete, endrow, Harvest, yltype, ylpar1, ylpar2, maxyl)
VALUES ('CORN', 'Corn', 7, 40, 21, 50, 150, 'LINEA', 0, 0.004, 60);

INSERT INTO CropHybrid (CropHybridID, CropHybridName, CropID) VALUES ('CN-CONV1', 'Demo Conventional 108', 'CORN');
INSERT INTO CropHybrid (CropHybridID, CropHybridName, CropID) VALUES ('CN-HR2', 'Demo Tolerant 112 HR', 'CORN');

-- The first row stands for no species.
INSERT INTO Wbio (Id, weedid, WeedName, WeedNameAbb, LifeCycle, Notes) VALUES (1, 'NOSP', '', '', NULL, 'No species');
INSERT INTO Wbio (Id, weedid, WeedName, WeedNameAbb, LifeCycle, Notes) VALUES (2, 'RSB', 'Redstem broadleaf', 'Rsb', 'Annual', NULL);
INSERT INTO Wbio (Id, weedid, WeedName, WeedNameAbb, LifeCycle, Notes) VALUES (3, 'BRG', 'Bristle grass', 'Brg', 'Annual', NULL);
INSERT INTO Wbio (Id, weedid, WeedName, WeedNameAbb, LifeCycle, Notes) VALUES (4, 'TMV', 'Tall morningvine', 'Tmv', 'Annual', NULL);
INSERT INTO Wbio (Id, weedid, WeedName, WeedNameAbb, LifeCycle, Notes) VALUES (5, 'CSG', 'Creeping sedge', 'Csg', 'Perennial', NULL);

INSERT INTO cwbio (weedid, ci) VALUES ('RSB', 1.0);
INSERT INTO cwbio (weedid, ci) VALUES ('BRG', 0.3);
INSERT INTO cwbio (weedid, ci) VALUES ('TMV', 2.0);
INSERT INTO cwbio (weedid, ci) VALUES ('CSG', 0.5);

-- The first tactic is No Control: always evaluated, the default of a new management unit.
-- A tactic that needs a herbicide resistant hybrid ends with " *", the mark the tactics window explains.
INSERT INTO PTactic (Id, tacticid, tactic) VALUES (1, 'AAAANO', 'No Control');
INSERT INTO PTactic (Id, tacticid, tactic) VALUES (2, 'BLPOST', 'Broadleaf post');
INSERT INTO PTactic (Id, tacticid, tactic) VALUES (3, 'GRPOST', 'Grass post');
INSERT INTO PTactic (Id, tacticid, tactic) VALUES (4, 'PREBL', 'Pre then broadleaf post');
INSERT INTO PTactic (Id, tacticid, tactic) VALUES (5, 'PPIGR', 'Incorporated grass');
INSERT INTO PTactic (Id, tacticid, tactic) VALUES (6, 'HRPOST', 'Tolerant hybrid post *');

INSERT INTO Ptreatments (treatment, trtid, reshybrid, soilAct) VALUES ('Broadleaf post', 'TBL1', 'NotHerbRes', 'N');
INSERT INTO Ptreatments (treatment, trtid, reshybrid, soilAct) VALUES ('Grass post', 'TGR1', 'NotHerbRes', 'N');
INSERT INTO Ptreatments (treatment, trtid, reshybrid, soilAct) VALUES ('Soil-applied pre', 'TPRE1', 'NotHerbRes', 'Y');
INSERT INTO Ptreatments (treatment, trtid, reshybrid, soilAct) VALUES ('Incorporated grass', 'TPPI1', 'NotHerbRes', 'Y');
INSERT INTO Ptreatments (treatment, trtid, reshybrid, soilAct) VALUES ('Tolerant hybrid post', 'THR1', 'CN-HR2', 'N');

INSERT INTO PTacticTreatments (tacticid, trtid, trtDap) VALUES ('BLPOST', 'TBL1', 21);
INSERT INTO PTacticTreatments (tacticid, trtid, trtDap) VALUES ('GRPOST', 'TGR1', 21);
INSERT INTO PTacticTreatments (tacticid, trtid, trtDap) VALUES ('PREBL', 'TPRE1', 2);
INSERT INTO PTacticTreatments (tacticid, trtid, trtDap) VALUES ('PREBL', 'TBL1', 28);
INSERT INTO PTacticTreatments (tacticid, trtid, trtDap) VALUES ('PPIGR', 'TPPI1', 1);
INSERT INTO PTacticTreatments (tacticid, trtid, trtDap) VALUES ('HRPOST', 'THR1', 21);

INSERT INTO PtrtmntMech (trtid, mechid) VALUES ('TBL1', 'POSTA');
INSERT INTO PtrtmntMech (trtid, mechid) VALUES ('TGR1', 'POSTA');
INSERT INTO PtrtmntMech (trtid, mechid) VALUES ('TPRE1', 'SAPRE');
INSERT INTO PtrtmntMech (trtid, mechid) VALUES ('TPPI1', 'SAPPI');
INSERT INTO PtrtmntMech (trtid, mechid) VALUES ('THR1', 'POSTA');

INSERT INTO Herbicides (Herbid, HerbName, HerbCost, AI) VALUES ('HB1', 'Broadleaf product B1', 12.00, 0.5);
INSERT INTO Herbicides (Herbid, HerbName, HerbCost, AI) VALUES ('HG1', 'Grass product G1', 14.00, 0.6);
INSERT INTO Herbicides (Herbid, HerbName, HerbCost, AI) VALUES ('HS1', 'Soil residual S1', 18.00, 1.0);
INSERT INTO Herbicides (Herbid, HerbName, HerbCost, AI) VALUES ('HP1', 'Incorporated grass P1', 10.00, 0.8);
INSERT INTO Herbicides (Herbid, HerbName, HerbCost, AI) VALUES ('HT1', 'Tolerance trait product T1', 9.00, 0.75);

INSERT INTO PtrtmntHerb (trtid, Herbid, rate) VALUES ('TBL1', 'HB1', 1.0);
INSERT INTO PtrtmntHerb (trtid, Herbid, rate) VALUES ('TGR1', 'HG1', 1.0);
INSERT INTO PtrtmntHerb (trtid, Herbid, rate) VALUES ('TPRE1', 'HS1', 1.5);
INSERT INTO PtrtmntHerb (trtid, Herbid, rate) VALUES ('TPPI1', 'HP1', 1.2);
INSERT INTO PtrtmntHerb (trtid, Herbid, rate) VALUES ('THR1', 'HT1', 2.0);

INSERT INTO PtrtmntAdj (Trtid, Adjid, RateCalc, Rate) VALUES ('TBL1', 'NIS', 'SpVol', 0.25);
INSERT INTO PtrtmntAdj (Trtid, Adjid, RateCalc, Rate) VALUES ('TGR1', 'NIS', 'SpVol', 0.25);
INSERT INTO PtrtmntAdj (Trtid, Adjid, RateCalc, Rate) VALUES ('TGR1', 'AMS', 'Area_', 2.0);
INSERT INTO PtrtmntAdj (Trtid, Adjid, RateCalc, Rate) VALUES ('THR1', 'AMS', 'Area_', 2.0);

-- The broadleaf post wins on broadleaf patches, the grass post on grass patches, the pre and
-- broadleaf post on mixed patches, No Control on sparse ones; the two posts together beat
-- either alone on a field with both kinds of patch.
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TBL1', 'RSB', 0.95);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TBL1', 'BRG', 0.10);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TBL1', 'TMV', 0.90);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TBL1', 'CSG', 0.20);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TGR1', 'RSB', 0.05);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TGR1', 'BRG', 0.95);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TGR1', 'CSG', 0.60);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TPRE1', 'RSB', 0.85);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TPRE1', 'BRG', 0.85);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TPRE1', 'TMV', 0.70);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TPRE1', 'CSG', 0.50);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TPPI1', 'RSB', 0.20);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TPPI1', 'BRG', 0.90);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('TPPI1', 'CSG', 0.80);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('THR1', 'RSB', 0.95);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('THR1', 'BRG', 0.95);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('THR1', 'TMV', 0.92);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('THR1', 'CSG', 0.90);
