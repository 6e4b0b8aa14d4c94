-- Scenario template: copied over the scenario database at every evaluation. Every table but
-- LegendColors ships empty; the scenario writer, the model run and the legend builder fill
-- them. Species columns are added at run time.

CREATE TABLE LegendColors (
  Id INTEGER PRIMARY KEY,
  LegNo INTEGER NOT NULL,
  Red INTEGER NOT NULL,
  Green INTEGER NOT NULL,
  Blue INTEGER NOT NULL
);

-- From dark green (colour 1) through yellow to dark red (colour 16).
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (1, 1, 0, 104, 55);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (2, 2, 26, 133, 64);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (3, 3, 64, 160, 74);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (4, 4, 102, 189, 99);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (5, 5, 145, 207, 96);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (6, 6, 185, 224, 116);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (7, 7, 217, 239, 139);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (8, 8, 242, 250, 174);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (9, 9, 254, 236, 159);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (10, 10, 254, 217, 118);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (11, 11, 253, 174, 97);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (12, 12, 244, 130, 72);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (13, 13, 231, 84, 55);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (14, 14, 215, 48, 39);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (15, 15, 179, 24, 43);
INSERT INTO LegendColors (Id, LegNo, Red, Green, Blue) VALUES (16, 16, 140, 0, 38);

CREATE TABLE UserScenario (
  ModelID TEXT,
  CropID TEXT,
  PopTypeID TEXT,
  WeedMeasure TEXT,
  WeedMapID INTEGER,
  FieldSize REAL,
  SoilTypeId INTEGER,
  PercentOrganic REAL,
  CropHybridID TEXT,
  PlantingDate TEXT,
  WeedFreeYield REAL,
  CropSellingPrice REAL,
  POSTSprayRate REAL,
  POSTCost REAL,
  PRECost REAL,
  PPICost REAL,
  SiteSpecificCost REAL,
  Tactics TEXT,
  DoGrMgt INTEGER NOT NULL DEFAULT 0,
  HasMgtUnits INTEGER NOT NULL DEFAULT 0,
  ScenarioName TEXT,
  PatchGridMax INTEGER,
  GridDivide INTEGER
);

CREATE TABLE UserPtacticList (
  TacticId TEXT
);

CREATE TABLE UserGrowerMgt (
  MUid INTEGER,
  TacticId TEXT
);

CREATE TABLE UserWeedsInPatches (
  WeedMapId INTEGER,
  Patchid INTEGER,
  WeedID TEXT,
  WeedUnits REAL
);

CREATE TABLE UserWeedPolygons (
  Strategyid TEXT,
  Polygonid INTEGER,
  WtArea REAL,
  MUid INTEGER,
  CellId INTEGER,
  Weedpopid TEXT,
  Cell_Type INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE UserWeedPolygonPatches (
  Strategyid TEXT,
  Polygonid INTEGER,
  Patchid INTEGER
);

-- Every column of the model's Wbio but Notes, then ci and the state of one case.
CREATE TABLE ModelSpeciesField (
  Id INTEGER,
  weedid TEXT,
  WeedName TEXT,
  WeedNameAbb TEXT,
  LifeCycle TEXT,
  ci REAL,
  emerged REAL NOT NULL DEFAULT 0,
  CoHort1 REAL NOT NULL DEFAULT 0,
  Weeds REAL NOT NULL DEFAULT 0
);

CREATE TABLE ModelSpeciesPatchDensity (
  patchid INTEGER
);

CREATE TABLE ModelSpeciesWeedPopulations (
  weedpopid TEXT,
  weedid TEXT,
  density REAL
);

CREATE TABLE ResTacticWeedPop (
  Tacticid TEXT,
  weedpopid TEXT,
  TacticName TEXT,
  Margin REAL,
  TotalCost REAL,
  HerbCost REAL,
  HerbAI REAL,
  PercentYieldLoss REAL,
  Escapes REAL,
  EscapesCload REAL,
  EscapesName TEXT,
  EscapesDensity REAL,
  NetGain REAL
);

CREATE TABLE ModelResTacticWeedPopDen (
  tacticid TEXT,
  weedpopid TEXT
);

CREATE TABLE ResOptimalCaseTactics (
  strategyid TEXT,
  weedpopid TEXT,
  tacticid TEXT,
  per_fld REAL,
  muid INTEGER NOT NULL DEFAULT 0,
  cell_Type INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE ResOptimalStrategy (
  Id INTEGER PRIMARY KEY,
  strategyid TEXT,
  TacticName TEXT,
  Margin REAL,
  TotalCost REAL,
  HerbCost REAL,
  HerbAI REAL,
  PercentYieldLoss REAL,
  PercentNotTrt REAL,
  NetGain REAL,
  EscapesDensity REAL,
  EscapesCload REAL,
  Escapes REAL,
  EscapesName TEXT
);

CREATE TABLE ResOptimalStrategyTactics (
  strategyid TEXT,
  tacticid TEXT,
  tacticname TEXT,
  PctArea REAL
);

-- The species columns follow strategyid, which must stay the only shipped column.
CREATE TABLE ResOptimalStrategyEsc (
  strategyid TEXT
);

CREATE TABLE ModelCalculate (
  cell_type INTEGER,
  weedpopid TEXT,
  Area_celltype REAL,
  tacticid_Action TEXT,
  margin_Action REAL,
  tacticid1 TEXT
);

CREATE TABLE ModelCellUseTactic (
  tacticid1 TEXT,
  Usetactic INTEGER
);

CREATE TABLE ModelCalculate2 (
  cell_type INTEGER,
  weedpopid TEXT,
  Area_celltype REAL,
  tacticid_Action TEXT,
  margin_Action REAL,
  tacticid1 TEXT,
  tacticid2 TEXT,
  tactics TEXT
);

CREATE TABLE ModelCellUseTactic2 (
  tacticid1 TEXT,
  tacticid2 TEXT,
  tactics TEXT,
  Usetactic INTEGER
);

CREATE TABLE Legends (
  Id INTEGER PRIMARY KEY,
  map TEXT,
  classid INTEGER,
  class_Lower REAL,
  Class_Upper REAL,
  Class_Label TEXT,
  Class_Value REAL,
  Class_LegColorNo INTEGER
);

CREATE TABLE ModelLegends (
  map TEXT,
  Classid INTEGER NOT NULL DEFAULT 0,
  Class_Lower REAL NOT NULL DEFAULT 0,
  Class_Upper REAL NOT NULL DEFAULT 0,
  Class_Label TEXT,
  Class_Value REAL NOT NULL DEFAULT 0,
  Class_White INTEGER NOT NULL DEFAULT 0,
  Class_LegColorNo INTEGER NOT NULL DEFAULT 0
);
