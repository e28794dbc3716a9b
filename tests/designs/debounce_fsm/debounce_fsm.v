// Switch debouncer with a state machine: the input must stay at its new level for
// three ticks of a free-running counter before the output follows it.
// Asynchronous active-high reset. Controller: state (binary, 8 states, all codes),
// beside the N-bit tick counter q_reg (tick every 2^N clocks).
module debounce_fsm
  #(parameter N = 8)
  (
   input  clk,
   input  reset,
   input  sw,
   output db
   );

  localparam ZERO    = 3'b000;
  localparam WAIT1_1 = 3'b001;
  localparam WAIT1_2 = 3'b010;
  localparam WAIT1_3 = 3'b011;
  localparam ONE     = 3'b100;
  localparam WAIT0_1 = 3'b101;
  localparam WAIT0_2 = 3'b110;
  localparam WAIT0_3 = 3'b111;

  reg [N-1:0] q_reg;
  reg [2:0]   state;

  wire m_tick = (q_reg == 0);

  always @(posedge clk or posedge reset)
    if (reset)
      q_reg <= 0;
    else
      q_reg <= q_reg + 1;

  always @(posedge clk or posedge reset)
    if (reset)
      state <= ZERO;
    else
      case (state)
        ZERO    : if (sw) state <= WAIT1_1;
        WAIT1_1 : if (~sw) state <= ZERO; else if (m_tick) state <= WAIT1_2;
        WAIT1_2 : if (~sw) state <= ZERO; else if (m_tick) state <= WAIT1_3;
        WAIT1_3 : if (~sw) state <= ZERO; else if (m_tick) state <= ONE;
        ONE     : if (~sw) state <= WAIT0_1;
        WAIT0_1 : if (sw) state <= ONE; else if (m_tick) state <= WAIT0_2;
        WAIT0_2 : if (sw) state <= ONE; else if (m_tick) state <= WAIT0_3;
        WAIT0_3 : if (sw) state <= ONE; else if (m_tick) state <= ZERO;
        default : state <= ZERO;
      endcase

  // The output is 1 in ONE and while waiting to fall back to ZERO.
  assign db = state[2];

endmodule
