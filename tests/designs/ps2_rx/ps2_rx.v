// PS/2 receiver: filters the PS/2 clock, detects its falling edges and shifts in the
// 11-bit frame (start, 8 data bits LSB first, parity, stop).
// The PS/2 clock and data lines are open collector (inout on the board); this
// receiver only reads them, as the inputs ps2c and ps2d.
// Asynchronous active-high reset. Controller: state (binary, IDLE, DPS, LOAD: 3 of
// 4 codes), beside the clock filter shift register, the filtered clock, a bit
// counter and the frame shift register.
module ps2_rx
  (
   input        clk,
   input        reset,
   input        ps2d,
   input        ps2c,
   input        rx_en,
   output reg   rx_done_tick,
   output [7:0] dout
   );

  localparam IDLE = 2'b00;
  localparam DPS  = 2'b01;   // data, parity, stop bits
  localparam LOAD = 2'b10;

  reg  [1:0]  state;
  reg  [3:0]  filter_reg;
  reg         f_ps2c_reg;
  reg  [3:0]  n_reg;
  reg  [10:0] b_reg;

  wire f_ps2c_next = (filter_reg == 4'b1111) ? 1'b1 :
                     (filter_reg == 4'b0000) ? 1'b0 : f_ps2c_reg;
  wire fall_edge   = f_ps2c_reg & ~f_ps2c_next;

  // Filter and falling-edge detection of the PS/2 clock.
  always @(posedge clk, posedge reset)
    if (reset)
      begin
        filter_reg <= 0;
        f_ps2c_reg <= 1'b0;
      end
    else
      begin
        filter_reg <= {ps2c, filter_reg[3:1]};
        f_ps2c_reg <= f_ps2c_next;
      end

  always @(posedge clk, posedge reset)
    if (reset)
      begin
        state        <= IDLE;
        n_reg        <= 0;
        b_reg        <= 0;
        rx_done_tick <= 1'b0;
      end
    else
      begin
        rx_done_tick <= 1'b0;
        case (state)
          IDLE :
            if (fall_edge & rx_en)
              begin
                b_reg <= {ps2d, b_reg[10:1]};   // start bit
                n_reg <= 4'b1001;
                state <= DPS;
              end
          DPS :
            if (fall_edge)
              begin
                b_reg <= {ps2d, b_reg[10:1]};
                if (n_reg == 0)
                  state <= LOAD;
                else
                  n_reg <= n_reg - 1;
              end
          LOAD :                                 // one more clock to finish the last shift
            begin
              state        <= IDLE;
              rx_done_tick <= 1'b1;
            end
          default :
            state <= IDLE;
        endcase
      end

  assign dout = b_reg[8:1];

endmodule
