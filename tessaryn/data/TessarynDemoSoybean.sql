-- Demonstration model: soybean with post-emergence tactics only. Every row is invented.
.read ModelTables.sqlpart

INSERT INTO Cbio (CropID, CropName, emerge, CANOPY, compete, endrow, Harvest, yltype, ylpar1, ylpar2, maxyl)
VALUES ('SOY', 'Soybean', 8, 45, 25, 55, 130, 'LINEA', 0, 0.005, 50);

INSERT INTO CropHybrid (CropHybridID, CropHybridName, CropID) VALUES ('SB-CONV3', 'Demo Conventional 3.1', 'SOY');
INSERT INTO CropHybrid (CropHybridID, CropHybridName, CropID) VALUES ('SB-HR4', 'Demo Tolerant 3.4 HR', 'SOY');
INSERT INTO CropHybrid (CropHybridID, CropHybridName, CropID) VALUES ('SB-CONV5', 'Demo Conventional 2.8', 'SOY');

-- The first row stands for no species.
INSERT INTO Wbio (Id, weedid, WeedName, WeedNameAbb, LifeCycle, Notes) VALUES (1, 'NOSP', '', '', NULL, 'No species');
INSERT INTO Wbio (Id, weedid, WeedName, WeedNameAbb, LifeCycle, Notes) VALUES (2, 'RSB', 'Redstem broadleaf', 'Rsb', 'Annual', NULL);
INSERT INTO Wbio (Id, weedid, WeedName, WeedNameAbb, LifeCycle, Notes) VALUES (3, 'BRG', 'Bristle grass', 'Brg', 'Annual', NULL);
INSERT INTO Wbio (Id, weedid, WeedName, WeedNameAbb, LifeCycle, Notes) VALUES (4, 'WHV', 'Wild hempvine', 'Whv', 'Annual', NULL);

INSERT INTO cwbio (weedid, ci) VALUES ('RSB', 0.8);
INSERT INTO cwbio (weedid, ci) VALUES ('BRG', 0.25);
INSERT INTO cwbio (weedid, ci) VALUES ('WHV', 1.5);

-- The first tactic is No Control: always evaluated, the default of a new management unit.
-- A tactic that needs a herbicide resistant hybrid ends with " *", the mark the tactics window explains.
INSERT INTO PTactic (Id, tacticid, tactic) VALUES (1, 'AAAANO', 'No Control');
INSERT INTO PTactic (Id, tacticid, tactic) VALUES (2, 'BLPOST', 'Broadleaf post');
INSERT INTO PTactic (Id, tacticid, tactic) VALUES (3, 'GRPOST', 'Grass post');
INSERT INTO PTactic (Id, tacticid, tactic) VALUES (4, 'HRPOST', 'Tolerant variety post *');

INSERT INTO Ptreatments (treatment, trtid, reshybrid, soilAct) VALUES ('Broadleaf post', 'SBL1', 'NotHerbRes', 'N');
INSERT INTO Ptreatments (treatment, trtid, reshybrid, soilAct) VALUES ('Grass post', 'SGR1', 'NotHerbRes', 'N');
INSERT INTO Ptreatments (treatment, trtid, reshybrid, soilAct) VALUES ('Tolerant variety post', 'SHR1', 'SB-HR4', 'N');

INSERT INTO PTacticTreatments (tacticid, trtid, trtDap) VALUES ('BLPOST', 'SBL1', 24);
INSERT INTO PTacticTreatments (tacticid, trtid, trtDap) VALUES ('GRPOST', 'SGR1', 24);
INSERT INTO PTacticTreatments (tacticid, trtid, trtDap) VALUES ('HRPOST', 'SHR1', 24);

INSERT INTO PtrtmntMech (trtid, mechid) VALUES ('SBL1', 'POSTA');
INSERT INTO PtrtmntMech (trtid, mechid) VALUES ('SGR1', 'POSTA');
INSERT INTO PtrtmntMech (trtid, mechid) VALUES ('SHR1', 'POSTA');

INSERT INTO Herbicides (Herbid, HerbName, HerbCost, AI) VALUES ('HB2', 'Broadleaf product B2', 10.00, 0.4);
INSERT INTO Herbicides (Herbid, HerbName, HerbCost, AI) VALUES ('HG2', 'Grass product G2', 12.00, 0.5);
INSERT INTO Herbicides (Herbid, HerbName, HerbCost, AI) VALUES ('HT2', 'Tolerance trait product T2', 8.00, 0.75);

INSERT INTO PtrtmntHerb (trtid, Herbid, rate) VALUES ('SBL1', 'HB2', 1.0);
INSERT INTO PtrtmntHerb (trtid, Herbid, rate) VALUES ('SGR1', 'HG2', 1.0);
INSERT INTO PtrtmntHerb (trtid, Herbid, rate) VALUES ('SHR1', 'HT2', 2.0);

INSERT INTO PtrtmntAdj (Trtid, Adjid, RateCalc, Rate) VALUES ('SBL1', 'NIS', 'SpVol', 0.25);
INSERT INTO PtrtmntAdj (Trtid, Adjid, RateCalc, Rate) VALUES ('SGR1', 'NIS', 'SpVol', 0.25);
INSERT INTO PtrtmntAdj (Trtid, Adjid, RateCalc, Rate) VALUES ('SGR1', 'AMS', 'Area_', 2.0);
INSERT INTO PtrtmntAdj (Trtid, Adjid, RateCalc, Rate) VALUES ('SHR1', 'AMS', 'Area_', 2.0);

-- The broadleaf post wins on broadleaf patches, the grass post on grass patches, No Control
-- on sparse ones; the two posts together beat either alone on a field with both.
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('SBL1', 'RSB', 0.93);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('SBL1', 'BRG', 0.10);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('SBL1', 'WHV', 0.85);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('SGR1', 'BRG', 0.95);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('SGR1', 'RSB', 0.05);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('SHR1', 'RSB', 0.95);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('SHR1', 'BRG', 0.95);
INSERT INTO PstEff (trtid, weedid, efficacy) VALUES ('SHR1', 'WHV', 0.95);
